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
    // The value of a live handle, or null.
    Value* find(Handle handle) {
        auto it = entries_.find(handle);
        return it == entries_.end() ? nullptr : &it->second;
    }
    const Value* find(Handle handle) const {
        auto it = entries_.find(handle);
        return it == entries_.end() ? nullptr : &it->second;
    }
    bool contains(Handle handle) const { return entries_.count(handle) != 0; }
    // Drops a handle; false when it was not live.
    bool erase(Handle handle) { return entries_.erase(handle) != 0; }
    void clear() { entries_.clear(); }
    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    auto begin() { return entries_.begin(); }
    auto end() { return entries_.end(); }
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }

    // The handle the next add tries first; lets a test bring the wrap within reach.
    void setNext(Handle handle) { next_ = handle; }

private:
    Handle first_;
    Handle last_;
    Handle next_;
    std::map<Handle, Value> entries_;
};
