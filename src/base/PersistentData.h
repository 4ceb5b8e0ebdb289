#pragma once
// The run-time state store shared by screens and services. Reading a key that
// holds nothing creates an empty sub-store there, so nested keys can be written
// without preparing the levels above; writing nothing removes a key.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

class PersistentData;
struct PlainRecord;

// One value of the store: nothing, a boolean, a number, a text, a list, a plain
// record or a sub-store. Records and sub-stores are shared (like tables in a
// script): a copy of the value refers to the same record or store.
class StoreValue {
 public:
  using List = std::vector<StoreValue>;
  using Variant = std::variant<std::monostate, bool, double, std::string, List, std::shared_ptr<PlainRecord>,
                               std::shared_ptr<PersistentData>>;

  StoreValue() = default;
  StoreValue(std::monostate) {}
  StoreValue(std::nullptr_t) {}
  StoreValue(bool b) : v_(b) {}
  template <class N, std::enable_if_t<std::is_arithmetic_v<N> && !std::is_same_v<N, bool>, int> = 0>
  StoreValue(N n) : v_(static_cast<double>(n)) {}
  StoreValue(const char* s) : v_(s ? Variant(std::string(s)) : Variant()) {}
  StoreValue(std::string s) : v_(std::move(s)) {}
  StoreValue(List l) : v_(std::move(l)) {}
  StoreValue(std::shared_ptr<PlainRecord> r) : v_(r ? Variant(std::move(r)) : Variant()) {}
  StoreValue(std::shared_ptr<PersistentData> s) : v_(s ? Variant(std::move(s)) : Variant()) {}

  bool isNothing() const { return std::holds_alternative<std::monostate>(v_); }
  bool isBool() const { return std::holds_alternative<bool>(v_); }
  bool isNumber() const { return std::holds_alternative<double>(v_); }
  bool isText() const { return std::holds_alternative<std::string>(v_); }
  bool isList() const { return std::holds_alternative<List>(v_); }
  bool isRecord() const { return std::holds_alternative<std::shared_ptr<PlainRecord>>(v_); }
  bool isStore() const { return std::holds_alternative<std::shared_ptr<PersistentData>>(v_); }

  // Exactly the boolean true: how flags are tested, so unset counts as false.
  bool isTrue() const { return isBool() && std::get<bool>(v_); }
  double number(double def = 0) const { return isNumber() ? std::get<double>(v_) : def; }
  std::string text(const std::string& def = "") const { return isText() ? std::get<std::string>(v_) : def; }
  const List* list() const { return std::get_if<List>(&v_); }
  List* list() { return std::get_if<List>(&v_); }
  // Nothing (null) when the value is of another kind.
  std::shared_ptr<PlainRecord> record() const {
    return isRecord() ? std::get<std::shared_ptr<PlainRecord>>(v_) : nullptr;
  }
  std::shared_ptr<PersistentData> store() const {
    return isStore() ? std::get<std::shared_ptr<PersistentData>>(v_) : nullptr;
  }

  const Variant& variant() const { return v_; }

  // Plain values compare by value, records and stores by identity.
  bool operator==(const StoreValue& o) const { return v_ == o.v_; }

 private:
  Variant v_;
};

// A plain record: named fields and callable entries (such as `cancel` of a
// running download). Reading a missing field gives nothing; no sub-store is made.
struct PlainRecord {
  using Call = std::function<void(const std::vector<StoreValue>& args)>;

  std::map<std::string, StoreValue> fields;
  std::map<std::string, Call> calls;

  static std::shared_ptr<PlainRecord> make() { return std::make_shared<PlainRecord>(); }

  StoreValue get(const std::string& key) const;
  // Writing nothing removes the field.
  PlainRecord& set(const std::string& key, StoreValue v);
  bool isTrue(const std::string& key) const { return get(key).isTrue(); }
  double number(const std::string& key, double def = 0) const { return get(key).number(def); }
  std::string text(const std::string& key, const std::string& def = "") const { return get(key).text(def); }
  std::shared_ptr<PlainRecord> record(const std::string& key) const { return get(key).record(); }

  // Callable entries, e.g. on("cancel", []{...}) or on("pause", [](bool interrupted){...}).
  PlainRecord& on(const std::string& key, std::function<void()> fn);
  PlainRecord& on(const std::string& key, std::function<void(bool)> fn);
  PlainRecord& onCall(const std::string& key, Call fn);
  bool hasCall(const std::string& key) const { return calls.count(key) != 0; }
  // Calls the entry; false when there is none. A bool entry receives false
  // when called without an argument.
  template <class... A>
  bool call(const std::string& key, A&&... args) const {
    return callWith(key, std::vector<StoreValue>{StoreValue(std::forward<A>(args))...});
  }
  bool callWith(const std::string& key, const std::vector<StoreValue>& args) const;

  bool empty() const { return fields.empty() && calls.empty(); }
};

class PersistentData {
 public:
  using Value = StoreValue;
  using List = StoreValue::List;
  using Record = PlainRecord;

  PersistentData() = default;
  PersistentData(const PersistentData&) = delete;
  PersistentData& operator=(const PersistentData&) = delete;

  // Read: the value under the key. A key holding nothing gets a new empty
  // sub-store, which is stored and returned, so a read never gives nothing.
  Value get(const std::string& key);
  // Read as a sub-store (creating it when the key holds nothing). The
  // reference stays valid until the key is overwritten or cleared; keep
  // subPtr() to hold on to it longer. A key that holds another kind of value
  // is a programming error (std::logic_error).
  PersistentData& sub(const std::string& key);
  std::shared_ptr<PersistentData> subPtr(const std::string& key);

  // Write; writing nothing removes the key.
  PersistentData& set(const std::string& key, Value v);
  void clear(const std::string& key) { entries_.erase(key); }

  // Typed reads (each a read, so an unset key is created as an empty sub-store).
  bool isTrue(const std::string& key) { return get(key).isTrue(); }
  double number(const std::string& key, double def = 0) { return get(key).number(def); }
  std::string text(const std::string& key, const std::string& def = "") { return get(key).text(def); }
  std::shared_ptr<PlainRecord> record(const std::string& key) { return get(key).record(); }
  // The stored list itself (nothing when the key holds no list), for in-place changes.
  List* list(const std::string& key);

  // Without the read-creates rule: whether the key holds something.
  bool contains(const std::string& key) const { return entries_.count(key) != 0; }
  bool empty() const { return entries_.empty(); }
  size_t size() const { return entries_.size(); }
  std::vector<std::string> keys() const;
  const std::map<std::string, Value>& entries() const { return entries_; }

 private:
  std::map<std::string, Value> entries_;
};

// A name of the run-time state's top level. Every name is listed once in
// stateKeys.h; the top-level store takes nothing else, so a misspelt key does
// not compile (nested keys of a sub-store stay texts).
struct StateKey {
  explicit constexpr StateKey(const char* n) : name(n) {}
  const char* name;
};

// The top level of the run-time state: the store read and written by StateKey.
class RunState : public PersistentData {
 public:
  Value get(StateKey k) { return PersistentData::get(k.name); }
  PersistentData& sub(StateKey k) { return PersistentData::sub(k.name); }
  std::shared_ptr<PersistentData> subPtr(StateKey k) { return PersistentData::subPtr(k.name); }
  RunState& set(StateKey k, Value v) {
    PersistentData::set(k.name, std::move(v));
    return *this;
  }
  void clear(StateKey k) { PersistentData::clear(k.name); }
  bool isTrue(StateKey k) { return get(k).isTrue(); }
  double number(StateKey k, double def = 0) { return get(k).number(def); }
  std::string text(StateKey k, const std::string& def = "") { return get(k).text(def); }
  std::shared_ptr<PlainRecord> record(StateKey k) { return get(k).record(); }
  List* list(StateKey k) { return PersistentData::list(k.name); }
  bool contains(StateKey k) const { return PersistentData::contains(k.name); }
};

namespace utils {
// True for nothing, the empty text, the number 0 and a table without entries
// (an unset key of the store); false for everything else, false included.
bool isEmpty(const StoreValue& value);
bool isEmpty(const PersistentData& store);
bool isEmpty(const PlainRecord& record);
// Prints a value readably to the console (diagnostics only).
void var_dump(const StoreValue& value);
void var_dump(const PersistentData& store);
// The text var_dump prints.
std::string dumpText(const StoreValue& value, int indent = 0);
std::string dumpText(const PersistentData& store, int indent = 0);
}  // namespace utils
