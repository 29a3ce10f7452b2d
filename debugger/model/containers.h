#pragma once
// Containers of debugger objects and values.
//
// - PointerList<T>: array list of object addresses. Copying copies the addresses; removing,
//   emptying or destroying the list never destroys an object. It may hold null elements.
// - ValueList<T>: array list of values, which belong to the list.
// - OwnedList<T>: array list that owns its objects (for the holders that destroy what they
//   keep, and for lists of new objects handed to a caller).
// - PointerSList<T>: singly linked list of addresses (append at the end, walk, remove).
// - PointerSet<T>: sorted set of addresses, ascending address taken as an unsigned number.
// - DbgHashMap<K, V, Traits>: 23 buckets chosen by Traits::hash modulo 23; within a bucket the
//   newest entry is searched first and the first that Traits::match accepts is found. The match
//   need not be an equivalence (positions match when they share a line), which is why this is not
//   std::unordered_map. PositionMap and IdMap are its two uses.
//
// Reading or replacing an element outside 0 .. length - 1 (use at()) and the constant lookup of
// an absent key raise the container bounds error, std::out_of_range; it is not a DbgException.
#include <cstdint>
#include <list>
#include <memory>
#include <ostream>
#include <set>
#include <stdexcept>
#include <utility>
#include <vector>

template <class T>
using PointerList = std::vector<T*>;

template <class T>
using ValueList = std::vector<T>;

template <class T>
using OwnedList = std::vector<std::unique_ptr<T>>;

template <class T>
using PointerSList = std::list<T*>;

struct AddressLess {
    template <class T>
    bool operator()(const T* a, const T* b) const {
        return reinterpret_cast<std::uintptr_t>(a) < reinterpret_cast<std::uintptr_t>(b);
    }
};

template <class T>
using PointerSet = std::set<T*, AddressLess>;

// An array list with its initial length (that many default elements) and reserved capacity.
template <class List>
List makeList(std::size_t length, std::size_t capacity) {
    List l;
    l.reserve(capacity > length ? capacity : length);
    l.resize(length);
    return l;
}

// Deletes every object of a list of addresses (null elements skipped) and empties the list: for
// the holders that destroy what their lists point to.
template <class T>
void deleteAll(PointerList<T>& list) {
    for (T* p : list) delete p;
    list.clear();
}

template <class K, class V, class Traits>
class DbgHashMap {
public:
    static constexpr std::uint32_t bucketCount = 23;
    using Entry = std::pair<K, V>;

    // The value for the key, made with V's default constructor when no entry matches.
    V& operator[](const K& key) {
        if (Entry* e = findEntry(key)) return e->second;
        auto& b = buckets_[bucketOf(key)];
        b.emplace_front(key, V());
        ++size_;
        return b.front().second;
    }
    // The value for the key, or null.
    V* find(const K& key) {
        Entry* e = findEntry(key);
        return e ? &e->second : nullptr;
    }
    const V* find(const K& key) const {
        const Entry* e = const_cast<DbgHashMap*>(this)->findEntry(key);
        return e ? &e->second : nullptr;
    }
    // The constant lookup: an absent key is the container bounds error.
    const V& at(const K& key) const {
        const V* v = find(key);
        if (!v) throw std::out_of_range("DbgHashMap::at: no entry for the key");
        return *v;
    }
    // Removes the entry found for the key; false when there is none.
    bool remove(const K& key) {
        auto& b = buckets_[bucketOf(key)];
        for (auto it = b.begin(); it != b.end(); ++it)
            if (Traits::match(it->first, key)) {
                b.erase(it);
                --size_;
                return true;
            }
        return false;
    }
    void clear() {
        for (auto& b : buckets_) b.clear();
        size_ = 0;
    }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    // Walks every entry (bucket by bucket, newest first within a bucket).
    template <class F>
    void forEach(F&& f) const {
        for (const auto& b : buckets_)
            for (const auto& e : b) f(e.first, e.second);
    }
    static std::uint32_t bucketOf(const K& key) { return Traits::hash(key) % bucketCount; }

private:
    Entry* findEntry(const K& key) {
        for (auto& e : buckets_[bucketOf(key)])
            if (Traits::match(e.first, key)) return &e;
        return nullptr;
    }
    std::list<Entry> buckets_[bucketCount];
    std::size_t size_ = 0;
};

// Unsigned 32-bit ids: hash is the id, keys match when equal.
struct IdKeyTraits {
    static std::uint32_t hash(std::uint32_t id) { return id; }
    static bool match(std::uint32_t a, std::uint32_t b) { return a == b; }
};

template <class V>
using IdMap = DbgHashMap<std::uint32_t, V, IdKeyTraits>;

// Prints a list in the traces' form: "{", the elements separated by one blank, "}".
template <class T>
std::ostream& printList(std::ostream& out, const ValueList<T>& list) {
    out << "{";
    bool first = true;
    for (const T& e : list) {
        if (!first) out << " ";
        out << e;
        first = false;
    }
    return out << "}";
}
