#include "engine/render/UiDrawList.h"

namespace engine {

UiDrawList& UiDrawList::Current() {
  static UiDrawList list;
  return list;
}

}  // namespace engine
