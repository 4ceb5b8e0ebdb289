/*
 * Reads, writes, calls and prints the nested state that the app shares. Looking up a missing key
 * leaves a PlainRecord as it was, while PersistentData inserts an empty sub-store and hands that
 * out, and its sub-store and list accessors rely on this insertion. Sub-stores are held by shared
 * pointer, so what a caller receives is the same object that sits in the map. The printing
 * functions call each other to walk nested values, and the indent they pass down doubles as the
 * depth count that ends a cycle.
 */
#include "base/PersistentData.h"

#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

StoreValue PlainRecord::get(const std::string& key) const {
  auto it = fields.find(key);
  return it == fields.end() ? StoreValue() : it->second;
}

PlainRecord& PlainRecord::set(const std::string& key, StoreValue v) {
  // Erasing instead of storing nothing lets empty() turn true again once the last field has been
  // cleared.
  if (v.isNothing())
    fields.erase(key);
  else
    fields[key] = std::move(v);
  return *this;
}

PlainRecord& PlainRecord::on(const std::string& key, std::function<void()> fn) {
  return onCall(key, [fn = std::move(fn)](const std::vector<StoreValue>&) {
    // Calling an empty std::function throws, so an entry made from one does nothing instead.
    if (fn) fn();
  });
}

PlainRecord& PlainRecord::on(const std::string& key, std::function<void(bool)> fn) {
  return onCall(key, [fn = std::move(fn)](const std::vector<StoreValue>& args) {
    // The first argument must be the boolean true: no argument, the number 1 or a text all arrive
    // as false.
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

StoreValue PersistentData::get(const std::string& key) {
  auto it = entries_.find(key);
  if (it != entries_.end()) return it->second;
  auto created = std::make_shared<PersistentData>();
  // The map and the caller share one object, so what is written through the returned store is seen
  // by the next read of the key.
  entries_.emplace(key, created);
  return created;
}

std::shared_ptr<PersistentData> PersistentData::subPtr(const std::string& key) {
  // get() has already filled an unset key, so this fails just for a key holding another kind of
  // value, such as the number 3.
  auto store = get(key).store();
  if (!store) throw std::logic_error("persistentData: key \"" + key + "\" holds a value, not a sub-store");
  return store;
}

// The temporary pointer dies here, but the map's own pointer keeps the store alive behind the
// reference.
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
  // The read above guarantees an entry, so find cannot miss. The pointer leads into the map
  // itself: adding other keys does not move it, but clearing this key destroys the list.
  return entries_.find(key)->second.list();
}

std::vector<std::string> PersistentData::keys() const {
  std::vector<std::string> out;
  out.reserve(entries_.size());
  // The names come in sorted order and are copies, so a caller may change the store while going
  // through them.
  for (const auto& [k, v] : entries_) out.push_back(k);
  return out;
}

namespace utils {

bool isEmpty(const PersistentData& store) { return store.empty(); }
bool isEmpty(const PlainRecord& record) { return record.empty(); }

bool isEmpty(const StoreValue& value) {
  if (value.isNothing()) return true;
  // A stored false is a deliberate value, unlike the number 0, which counts as empty.
  if (value.isBool()) return false;
  if (value.isNumber()) return value.number() == 0;
  if (value.isText()) return value.text().empty();
  if (const auto* l = value.list()) return l->empty();
  if (auto r = value.record()) return r->empty();
  if (auto s = value.store()) return s->empty();
  return false;
}

namespace {
constexpr int kMaxDumpDepth = 16;  // a store may hold itself

std::string pad(int indent) { return std::string(static_cast<size_t>(indent) * 2, ' '); }

// Declared ahead because dumpText and dumpEntries call each other.
std::string dumpEntries(const std::map<std::string, StoreValue>& fields,
                        const std::vector<std::string>& calls, int indent, const char* open,
                        const char* close);
}  // namespace

std::string dumpText(const StoreValue& v, int indent) {
  // Levels 0 to 16 are printed, so a store that holds itself ends in "..." at level 17.
  if (indent > kMaxDumpDepth) return "...";
  if (v.isNothing()) return "nil";
  if (v.isBool()) return v.isTrue() ? "true" : "false";
  if (v.isNumber()) {
    std::ostringstream o;
    // With 15 digits a double such as 0.1 prints as 0.1 without rounding noise, and 3.0 prints as
    // 3.
    o.precision(15);
    o << v.number();
    return o.str();
  }
  // The JSON form adds quotes and escapes line breaks, so a text stays on one line and the text
  // "true" differs from the boolean.
  if (v.isText()) return nlohmann::json(v.text()).dump();
  if (const auto* l = v.list()) {
    if (l->empty()) return "[]";
    std::string out = "[\n";
    for (size_t i = 0; i < l->size(); ++i)
      out += pad(indent + 1) + dumpText((*l)[i], indent + 1) + (i + 1 < l->size() ? ",\n" : "\n");
    return out + pad(indent) + "]";
  }
  if (auto r = v.record()) {
    std::vector<std::string> calls;
    // A function has no printable content, so just its name is passed on.
    for (const auto& [k, fn] : r->calls) calls.push_back(k);
    return dumpEntries(r->fields, calls, indent, "{", "}");
  }
  if (auto s = v.store()) return dumpText(*s, indent);
  return "?";
}

std::string dumpText(const PersistentData& store, int indent) {
  if (indent > kMaxDumpDepth) return "...";
  return dumpEntries(store.entries(), {}, indent, "PersistentData {", "}");
}

namespace {
std::string dumpEntries(const std::map<std::string, StoreValue>& fields,
                        const std::vector<std::string>& calls, int indent, const char* open,
                        const char* close) {
  if (fields.empty() && calls.empty()) return std::string(open) + close;
  std::string out = std::string(open) + "\n";
  for (const auto& [k, v] : fields) out += pad(indent + 1) + k + " = " + dumpText(v, indent + 1) + "\n";
  for (const auto& k : calls) out += pad(indent + 1) + k + " = <function>\n";
  return out + pad(indent) + close;
}
}  // namespace

void var_dump(const StoreValue& value) { std::cout << dumpText(value) << "\n"; }
void var_dump(const PersistentData& store) { std::cout << dumpText(store) << "\n"; }

}  // namespace utils
