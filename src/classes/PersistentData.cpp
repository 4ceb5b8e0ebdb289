/*
 * Keeps keyed values in memory in two forms. A PlainRecord gives nothing for an absent key and
 * holds one callback per key, run through callWith(); a PersistentData creates an empty sub-store
 * when an absent key is read, so nested stores need no set-up. In both, setting nothing removes
 * the entry.
 */
#include "classes/PersistentData.h"

#include <stdexcept>

StoreValue PlainRecord::get(const std::string& key) const {
  auto it = fields.find(key);
  return it == fields.end() ? StoreValue() : it->second;
}

PlainRecord& PlainRecord::set(const std::string& key, StoreValue v) {
  if (v.isNothing())
    fields.erase(key);
  else
    fields[key] = std::move(v);
  return *this;
}

PlainRecord& PlainRecord::on(const std::string& key, std::function<void()> fn) {
  return onCall(key, [fn = std::move(fn)](const std::vector<StoreValue>&) {
    if (fn) fn();
  });
}

PlainRecord& PlainRecord::on(const std::string& key, std::function<void(bool)> fn) {
  // A call without arguments reaches fn as false.
  return onCall(key, [fn = std::move(fn)](const std::vector<StoreValue>& args) {
    if (fn) fn(!args.empty() && args.front().isTrue());
  });
}

PlainRecord& PlainRecord::onCall(const std::string& key, Call fn) {
  if (fn)
    calls[key] = std::move(fn);
  else
    calls.erase(key);
  return *this;
}

bool PlainRecord::callWith(const std::string& key, const std::vector<StoreValue>& args) const {
  auto it = calls.find(key);
  if (it == calls.end()) return false;
  // A copy, so that the entry may replace or remove itself while it runs.
  Call fn = it->second;
  fn(args);
  return true;
}

// Reading changes the store: after get("a") on an empty store, keys() lists "a". Look in keys() to
// test for a key without adding it.
StoreValue PersistentData::get(const std::string& key) {
  auto it = entries_.find(key);
  if (it != entries_.end()) return it->second;
  auto created = std::make_shared<PersistentData>();
  entries_.emplace(key, created);
  return created;
}

std::shared_ptr<PersistentData> PersistentData::subPtr(const std::string& key) {
  auto store = get(key).store();
  if (!store) throw std::logic_error("persistentData: key \"" + key + "\" holds a value, not a sub-store");
  return store;
}

// The reference lives only as long as the entry holds that sub-store; keep subPtr() when set() may
// replace it meanwhile.
PersistentData& PersistentData::sub(const std::string& key) { return *subPtr(key); }

PersistentData& PersistentData::set(const std::string& key, Value v) {
  if (v.isNothing())
    entries_.erase(key);
  else
    entries_[key] = std::move(v);
  return *this;
}

StoreValue::List* PersistentData::list(const std::string& key) {
  get(key);  // a read like any other
  return entries_.find(key)->second.list();
}

std::vector<std::string> PersistentData::keys() const {
  std::vector<std::string> out;
  out.reserve(entries_.size());
  for (const auto& [k, v] : entries_) out.push_back(k);
  return out;
}
