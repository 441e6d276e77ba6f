// SPDX-License-Identifier: MIT
// The services' handles: a table of values under handles drawn from a range, never 0, and never
// one that is still live, also after the range has wrapped.
#pragma once

#include <cstdint>
#include <map>
#include <utility>

template <typename Value, typename Handle = std::uint32_t>
class HandleTable {
public:
    // Handles run from first to last (both inclusive, neither 0), then start again at first.
    explicit HandleTable(Handle first = 1, Handle last = ~Handle{0})
        : first_(first), last_(last), next_(first) {}

    // Stores the value under a fresh handle; 0 when every handle of the range is live.
    Handle add(Value value) {
        const Handle handle = take();
        if (handle != 0) entries_.emplace(handle, std::move(value));
        return handle;
    }
    // A fresh handle, stored later with put: for values that must know their handle before they
    // are complete. Each call gives another one; 0 when every handle of the range is live.
    Handle take() {
        if (entries_.size() >= static_cast<std::uint64_t>(last_ - first_) + 1) return 0;
        for (;;) {
            const Handle handle = next_;
            next_ = handle >= last_ || handle < first_ ? first_ : handle + 1;
            if (handle >= first_ && handle <= last_ && handle != 0 && entries_.count(handle) == 0)
                return handle;
        }
    }
    // Stores the value under a handle from take; false when that handle is live or 0.
    bool put(Handle handle, Value value) {
        if (handle == 0) return false;
        return entries_.emplace(handle, std::move(value)).second;
    }
    // The value of a live handle, or null. The handles found last are remembered: a drawing call
    // looks up the same few handles again and again.
    Value* find(Handle handle) {
        Recent& recent = recent_.recents[handle % RecentCache::size];
        if (recent.handle == handle && recent.value != nullptr) return recent.value;
        auto it = entries_.find(handle);
        if (it == entries_.end()) return nullptr;
        recent = Recent{handle, &it->second};
        return &it->second;
    }
    const Value* find(Handle handle) const { return const_cast<HandleTable*>(this)->find(handle); }
    bool contains(Handle handle) const { return find(handle) != nullptr; }
    // Drops a handle; false when it was not live.
    bool erase(Handle handle) {
        Recent& recent = recent_.recents[handle % RecentCache::size];
        if (recent.handle == handle) recent = Recent{};
        return entries_.erase(handle) != 0;
    }
    void clear() {
        recent_ = RecentCache{};
        entries_.clear();
    }
    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    auto begin() { return entries_.begin(); }
    auto end() { return entries_.end(); }
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }

    // The handle the next add tries first; lets a test bring the wrap within reach.
    void setNext(Handle handle) { next_ = handle; }

private:
    struct Recent {
        Handle handle{};
        Value* value = nullptr;
    };
    // Pointers into entries_, which keeps its nodes in place until they are erased; a copy of the
    // table starts without them.
    struct RecentCache {
        static constexpr unsigned size = 8;
        Recent recents[size]{};
        RecentCache() = default;
        RecentCache(const RecentCache&) {}
        RecentCache& operator=(const RecentCache&) {
            for (Recent& recent : recents) recent = Recent{};
            return *this;
        }
    };

    Handle first_;
    Handle last_;
    Handle next_;
    std::map<Handle, Value> entries_;
    mutable RecentCache recent_;
};
