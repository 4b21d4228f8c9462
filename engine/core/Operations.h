#pragma once
// Operations reachable by name as "Class.Operation": timed invocations, control bindings and scripts use them.
#include <functional>
#include <string>
#include <type_traits>
#include <utility>

#include "engine/core/Value.h"

namespace engine {

class Component;
class Routine;

class Operations {
 public:
  using Fn = std::function<void(Component&, const Args&)>;
  static void Register(const std::string& className, const std::string& op, Fn fn);
  static const Fn* Find(const std::string& className, const std::string& op);
  static bool Exists(const std::string& fullName);  // "Class.Operation"
  // Calls the operation on a component of that class. Returns false when the class has no such operation.
  static bool Call(Component& target, const std::string& op, const Args& args = {});
  // Starts a routine returned by an operation on its behaviour (defined with Behaviour).
  static void StartReturnedRoutine(Component& target, Routine&& r);
};

// An argument by its parameter type; enumerations travel as their numbers.
template <class T> T ArgAs(const Value& v) {
  if constexpr (std::is_enum_v<T>)
    return static_cast<T>(ValueToInt(v));
  else
    return ValueAs<T>(v);
}

// Handed to a component's static RegisterOperations(OperationTable<T>&).
template <class T> class OperationTable {
 public:
  template <class R, class... A> void Add(const std::string& op, R (T::*method)(A...)) {
    Operations::Register(T::StaticClassName(), op, [method](Component& c, const Args& args) {
      Invoke(static_cast<T&>(c), method, args, std::index_sequence_for<A...>{});
    });
  }

 private:
  template <class R, class... A, size_t... I>
  static void Invoke(T& obj, R (T::*method)(A...), const Args& args, std::index_sequence<I...>) {
    static const Value none;
    if constexpr (std::is_same_v<R, Routine>) {
      Operations::StartReturnedRoutine(obj, (obj.*method)(ArgAs<std::decay_t<A>>(I < args.size() ? args[I] : none)...));
    } else {
      (obj.*method)(ArgAs<std::decay_t<A>>(I < args.size() ? args[I] : none)...);
    }
  }
};

template <class T> void RegisterOperationsOnce() {
  if constexpr (requires(OperationTable<T>& t) { T::RegisterOperations(t); }) {
    static bool done = [] {
      OperationTable<T> table;
      T::RegisterOperations(table);
      return true;
    }();
    (void)done;
  }
}

}  // namespace engine
