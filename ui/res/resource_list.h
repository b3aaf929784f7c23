#pragma once
// What the menu and tool bar resources have in common: lists of entries, each found by its resource id.
#include <array>
#include <cstddef>
#include <span>

template <class Entry> struct ResourceList {
    int id;
    std::span<const Entry> entries;
};

// The entries of the list with that id; empty when there is none.
template <class Entry, std::size_t N>
std::span<const Entry> findResourceList(const std::array<ResourceList<Entry>, N> &lists, int id)
{
    for (const ResourceList<Entry> &list : lists) {
        if (list.id == id)
            return list.entries;
    }
    return {};
}
