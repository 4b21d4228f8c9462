#pragma once
// Fetches the two configuration documents at start and writes what they say into the services
// object: ad rotation and delays, page switches, pop-up levels, rewards and texts (common
// document), the menu picture advert and the web-view addresses (category document), and the
// more-games pictures. Lives on the services root, so a late document is still applied.
#include <memory>
#include <pugixml.hpp>
#include <string>

#include "engine/core/Behaviour.h"
#include "engine/platform/WebRequest.h"

namespace game {

class XMLReader : public engine::Behaviour {
  BUSGAME_COMPONENT(XMLReader)
 public:
  static XMLReader* instance;
  // Largest side of a downloaded picture, in pixels.
  static constexpr int kMaxPictureSide = 2048;

  void Awake() override;
  void OnDestroy() override;

  engine::Routine LoadAllCommonXML();
  engine::Routine LoadMenuAdXML();
  void ReadAllCommonXmlData();
  void ReadMenuAdXmlData();
  engine::Routine LoadMenuAd();
  engine::Routine DownloadImg(std::string url, int Index);
  int IsFoundMGLink(int Index) const;

  // Where the common document's reading stopped ("" when read to the end), for the log and tests.
  const std::string& commonStoppedAt() const { return commonStoppedAt_; }
  bool commonApplied() const { return commonApplied_; }
  bool menuAdApplied() const { return menuAdApplied_; }

 private:
  pugi::xml_document commonDoc_, menuDoc_;
  pugi::xml_node MainNode;
  pugi::xml_node MainMenuAdNode;
  pugi::xml_node MoreGamesNode;
  int NextMGIndex = 0;
  std::string commonStoppedAt_;
  bool commonApplied_ = false;
  bool menuAdApplied_ = false;
};

}  // namespace game
