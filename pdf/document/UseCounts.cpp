/*
 * Keeps object use counts in step with edits. ForEachDirectReference walks a value's nested
 * arrays, dictionaries and stream dictionaries, and the other routines are built on it.
 * CountReferences adds one use per reference found. ReleaseDropped takes uses back in three steps:
 * a trial on a copy of the group's counts, a reachability pass from the members still used from
 * outside, and then the real decrements, with outside objects that reach zero handled from a work
 * list. StoredTarget turns each reference into its stored object, and IsPageObject keeps pages out
 * of the group and out of every decrement.
 */
#include "pdf/document/UseCounts.h"

#include <unordered_map>

namespace sarvane::pdf::doc {

using namespace sarvane::pdf;

void ForEachDirectReference(const Object* value,
                            const std::function<void(const Reference&)>& visit) {
  // An explicit stack rather than recursion, so deep nesting in the input costs heap rather than
  // call stack.
  std::vector<const Object*> stack;
  if (value) stack.push_back(value);
  while (!stack.empty()) {
    const Object* object = stack.back();
    stack.pop_back();
    switch (object->Kind()) {
      case okIndirectReference:
        visit(*static_cast<const Reference*>(object));
        break;
      case okArray: {
        const auto& array = *static_cast<const ArrayObject*>(object);
        // Pushed last to first so items pop, and visit runs, in array order: [1 0 R 2 0 R] visits
        // 1, then 2.
        for (int32_t i = array.Count() - 1; i >= 0; --i) stack.push_back(array.ItemAt(i));
        break;
      }
      case okDictionary: {
        const auto& dict = *static_cast<const DictObject*>(object);
        for (int32_t i = dict.Count() - 1; i >= 0; --i) stack.push_back(dict.ValueAt(i));
        break;
      }
      case okStream:
        // Only the stream's dictionary is searched; the stream data is not.
        stack.push_back(&static_cast<const StreamObject*>(object)->Dict());
        break;
      default:
        break;
    }
  }
}

bool IsPageObject(const ObjectStore& store, const IndirectObject* object) {
  const auto* dict = object ? object->Value()->As<DictObject>() : nullptr;
  const auto* type = dict ? ObjectAs<NameObject>(store.Resolve(dict->Lookup("/Type"))) : nullptr;
  return type && type->Text() == "/Page";
}

IndirectObject* StoredTarget(const ObjectStore& store, const Object* reference) {
  const auto* ref = ObjectAs<Reference>(reference);
  if (!ref) return nullptr;
  if (IndirectObject* found = store.Find(ref)) return found;
  // When the exact lookup fails, tries the same document and object number at generation 0.
  return store.Find(ref->DocumentNumber(), ref->ObjectNumber(), 0);
}

void CountReferences(const ObjectStore& store, const Object* value) {
  ForEachDirectReference(value, [&](const Reference& ref) {
    if (IndirectObject* target = StoredTarget(store, &ref)) target->IncUseCount();
  });
}

void ReleaseDropped(const ObjectStore& store, const std::vector<const Object*>& dropped,
                    const std::vector<IndirectObject*>& group) {
  // Trial: the uses each member keeps once the dropped values and the
  // members' references to each other are taken away.
  std::unordered_map<IndirectObject*, int32_t> remaining;
  for (IndirectObject* member : group) {
    // Pages never enter remaining, so inGroup is false for them and they can never be counted
    // dead.
    if (!IsPageObject(store, member)) remaining.emplace(member, member->UseCount());
  }
  auto inGroup = [&](IndirectObject* object) { return object && remaining.count(object) > 0; };
  auto trialRelease = [&](const Reference& ref) {
    IndirectObject* target = StoredTarget(store, &ref);
    if (inGroup(target)) --remaining[target];
  };
  // Example: field F has 2 uses (the dropped /Fields entry and W's /Parent), and widget W has 1
  // (F's /Kids). Members' references leave F=1 and W=0; the dropped value then leaves F=0. Both
  // are dead.
  for (const auto& [member, uses] : remaining) ForEachDirectReference(member->Value(), trialRelease);
  for (const Object* value : dropped) ForEachDirectReference(value, trialRelease);

  // Members still used from outside stay, and so does all they reach.
  std::unordered_set<IndirectObject*> alive;
  std::vector<IndirectObject*> work;
  for (const auto& [member, uses] : remaining) {
    // insert().second puts each member on the work list once, so /Kids and /Parent cycles end.
    if (uses > 0 && alive.insert(member).second) work.push_back(member);
  }
  while (!work.empty()) {
    IndirectObject* member = work.back();
    work.pop_back();
    ForEachDirectReference(member->Value(), [&](const Reference& ref) {
      IndirectObject* target = StoredTarget(store, &ref);
      if (inGroup(target) && alive.insert(target).second) work.push_back(target);
    });
  }

  // Apply: every use that goes away is given back; an object outside the
  // group that reaches zero gives back its own uses in turn.
  std::vector<IndirectObject*> freed;
  auto release = [&](const Reference& ref) {
    IndirectObject* target = StoredTarget(store, &ref);
    // A count already at zero is not lowered further, and pages are never decremented.
    if (!target || target->UseCount() <= 0 || IsPageObject(store, target)) return;
    target->DecUseCount();
    // Members are not queued here: dead ones are released at 147, and live ones keep their
    // references.
    if (target->UseCount() == 0 && !inGroup(target)) freed.push_back(target);
  };
  for (const Object* value : dropped) ForEachDirectReference(value, release);
  std::vector<IndirectObject*> dead;
  for (const auto& [member, uses] : remaining) {
    if (!alive.count(member)) dead.push_back(member);
  }
  for (IndirectObject* member : dead) ForEachDirectReference(member->Value(), release);
  // Forced to zero whatever the releases left, so no dead member keeps a count that would get it
  // written.
  for (IndirectObject* member : dead) member->SetUseCount(0);
  // An outside object is pushed only as its count falls from one to zero, and the check at 138
  // stops any later decrement, so each one is released once.
  while (!freed.empty()) {
    IndirectObject* object = freed.back();
    freed.pop_back();
    ForEachDirectReference(object->Value(), release);
  }
}

}  // namespace sarvane::pdf::doc
