/*
 * Holds a sequence as one reference-counted spine that points at reference-counted chunks. An edit
 * copies the spine and the chunks it touches, changes the copies and then publishes them as const.
 * Edits that alter the element count of a spine end in `finish`, which recomputes the offsets
 * through `index` or lays the list out again through `build`; `set` and `map` keep the counts and
 * so reuse the copied offsets. Two rules hold it together: an empty list has no spine, and a
 * published spine has no empty chunk.
 */
#pragma once

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

namespace vensara {

// An immutable list whose copies share storage. Elements sit in chunks that new lists share with the list
// they were made from, so a list with one element changed costs one chunk and the spine, not the whole list;
// this is what keeps hundreds of undo snapshots of a long song small. Operations that change nothing return
// the very same list, and `sameAs` tells callers so.
//
// `map` and `filter` keep a chunk when every element in it is the same value as before, as told by the
// `isSameValue(const T&, const T&)` function found by argument-dependent look-up.
template <class T> class PersistentList {
    struct Chunk {
        std::vector<T> items;
    };
    using ChunkPtr = std::shared_ptr<const Chunk>;
    // `starts` and `size` are derived from `chunks` and go stale once a chunk changes length, so
    // `index` must run before such a spine is published.
    struct Spine {
        std::vector<ChunkPtr> chunks;
        std::vector<std::size_t> starts; // index of each chunk's first element
        std::size_t size = 0;
    };

public:
    // `build` fills chunks to this size, while `insert` lets one grow to `kChunkMax` before
    // halving it, so both halves start out with room for further insertions.
    static constexpr std::size_t kChunkSize = 32;
    static constexpr std::size_t kChunkMax = 2 * kChunkSize;

    // Points into the spine without owning it, so a list holding that spine must outlive the
    // iterator.
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = const T*;
        using reference = const T&;

        const_iterator() = default;
        reference operator*() const { return m_spine->chunks[m_chunk]->items[m_offset]; }
        pointer operator->() const { return &**this; }
        const_iterator& operator++() {
            // Stepping past a chunk's last element lands on offset 0 of the next chunk, so after
            // the final element the position matches the one `end` builds: chunk count, offset 0.
            // An empty chunk would break this, having no element at offset 0.
            if (++m_offset == m_spine->chunks[m_chunk]->items.size()) {
                ++m_chunk;
                m_offset = 0;
            }
            return *this;
        }
        const_iterator operator++(int) {
            auto old = *this;
            ++*this;
            return old;
        }
        // Only positions are compared, so both iterators must come from the same list. The default
        // iterators an empty list hands out compare equal.
        bool operator==(const const_iterator& o) const {
            return m_chunk == o.m_chunk && m_offset == o.m_offset;
        }

    private:
        friend class PersistentList;
        const_iterator(const Spine* spine, std::size_t chunk)
            : m_spine(spine)
            , m_chunk(chunk) {}
        const Spine* m_spine = nullptr;
        std::size_t m_chunk = 0;
        std::size_t m_offset = 0;
    };
    using iterator = const_iterator;
    using value_type = T;
    using size_type = std::size_t;

    PersistentList() = default;
    PersistentList(std::initializer_list<T> items)
        : PersistentList(std::vector<T>(items)) {}
    explicit PersistentList(std::vector<T> items) { m_spine = build(std::move(items)); }
    template <class It>
    PersistentList(It first, It last)
        : PersistentList(std::vector<T>(first, last)) {}

    std::size_t size() const { return m_spine ? m_spine->size : 0; }
    bool empty() const { return size() == 0; }

    const T& operator[](std::size_t index) const {
        assert(index < size());
        const auto& starts = m_spine->starts;
        // The chunk is the one before the first start greater than the index. With starts 0, 32,
        // 64 and index 40, the search stops at position 2, giving chunk 1 and offset 8. The first
        // start is 0, so the subtraction cannot go below chunk 0.
        const std::size_t chunk = std::upper_bound(starts.begin(), starts.end(), index) - starts.begin() - 1;
        return m_spine->chunks[chunk]->items[index - starts[chunk]];
    }
    const T& front() const { return (*this)[0]; }
    // Needs a non-empty list, since an empty one has no spine to follow.
    const T& back() const { return m_spine->chunks.back()->items.back(); }

    const_iterator begin() const { return m_spine ? const_iterator(m_spine.get(), 0) : const_iterator(); }
    const_iterator end() const {
        return m_spine ? const_iterator(m_spine.get(), m_spine->chunks.size()) : const_iterator();
    }

    // Whether both are the very same list (not merely equal elements).
    bool sameAs(const PersistentList& other) const { return m_spine == other.m_spine; }

    std::vector<T> toVector() const { return std::vector<T>(begin(), end()); }

    // Chunk lengths stay as they were, so the copied starts and size remain right and `finish` is
    // not needed. The value is not compared with the old one: the result has a spine of its own
    // even when they are equal.
    PersistentList set(std::size_t index, T value) const {
        assert(index < size());
        auto [chunk, offset] = locate(index);
        auto spine = std::make_shared<Spine>(*m_spine);
        auto copy = std::make_shared<Chunk>(*spine->chunks[chunk]);
        copy->items[offset] = std::move(value);
        spine->chunks[chunk] = std::move(copy);
        return PersistentList(std::move(spine));
    }

    // Accepts any index from 0 to size(), the latter meaning append. An empty list has no spine to
    // copy and is built afresh.
    PersistentList insert(std::size_t index, T value) const {
        assert(index <= size());
        if (empty()) {
            return PersistentList(std::vector<T>{std::move(value)});
        }
        auto spine = std::make_shared<Spine>(*m_spine);
        std::size_t chunk = 0;
        std::size_t offset = 0;
        // `locate` is meant for existing elements, so an append goes straight to the end of the
        // last chunk.
        if (index == size()) {
            chunk = spine->chunks.size() - 1;
            offset = spine->chunks[chunk]->items.size();
        } else {
            std::tie(chunk, offset) = locate(index);
        }
        auto copy = std::make_shared<Chunk>(*spine->chunks[chunk]);
        copy->items.insert(copy->items.begin() + static_cast<std::ptrdiff_t>(offset), std::move(value));
        // The 65th element splits the chunk at 65 / 2 = 32: the first half keeps 32 elements and
        // the tail, placed right after it, takes 33. Only the private copy is moved from, so lists
        // sharing the old chunk are unaffected.
        if (copy->items.size() > kChunkMax) {
            auto tail = std::make_shared<Chunk>();
            const auto middle = copy->items.begin() + static_cast<std::ptrdiff_t>(copy->items.size() / 2);
            tail->items.assign(std::make_move_iterator(middle), std::make_move_iterator(copy->items.end()));
            copy->items.erase(middle, copy->items.end());
            spine->chunks[chunk] = std::move(copy);
            spine->chunks.insert(spine->chunks.begin() + static_cast<std::ptrdiff_t>(chunk) + 1,
                                 std::move(tail));
        } else {
            spine->chunks[chunk] = std::move(copy);
        }
        return finish(std::move(spine));
    }

    PersistentList pushBack(T value) const { return insert(size(), std::move(value)); }

    PersistentList erase(std::size_t index) const {
        assert(index < size());
        auto [chunk, offset] = locate(index);
        auto spine = std::make_shared<Spine>(*m_spine);
        // A chunk about to lose its only element is removed from the spine, which keeps empty
        // chunks out.
        if (spine->chunks[chunk]->items.size() == 1) {
            spine->chunks.erase(spine->chunks.begin() + static_cast<std::ptrdiff_t>(chunk));
        } else {
            auto copy = std::make_shared<Chunk>(*spine->chunks[chunk]);
            copy->items.erase(copy->items.begin() + static_cast<std::ptrdiff_t>(offset));
            spine->chunks[chunk] = std::move(copy);
        }
        return finish(std::move(spine));
    }

    // The list with each element replaced by f(element); chunks whose elements all stay the same are shared.
    template <class F> PersistentList map(F&& f) const {
        if (empty()) {
            return *this;
        }
        std::shared_ptr<Spine> spine;
        for (std::size_t c = 0; c < m_spine->chunks.size(); ++c) {
            const auto& items = m_spine->chunks[c]->items;
            std::vector<T> mapped;
            for (std::size_t i = 0; i < items.size(); ++i) {
                T value = f(items[i]);
                // While `mapped` is empty, no element of this chunk has changed yet. If none does,
                // it stays empty and the old chunk remains shared.
                if (mapped.empty() && isSameValue(value, items[i])) {
                    continue;
                }
                // At the first change the unchanged elements before it are copied in. If element 5
                // is the first to differ, elements 0 to 4 come from the old chunk, and the results
                // from 5 on are appended without further comparison.
                if (mapped.empty()) {
                    mapped.reserve(items.size());
                    mapped.insert(mapped.end(), items.begin(),
                                  items.begin() + static_cast<std::ptrdiff_t>(i));
                }
                mapped.push_back(std::move(value));
            }
            if (!mapped.empty()) {
                // The spine is copied at the first changed chunk only, so a null spine after the
                // loop means that nothing changed.
                if (!spine) {
                    spine = std::make_shared<Spine>(*m_spine);
                }
                spine->chunks[c] = std::make_shared<const Chunk>(Chunk{std::move(mapped)});
            }
        }
        return spine ? PersistentList(std::move(spine)) : *this;
    }

    // The list of the elements for which keep(element) holds; the same list when all are kept.
    template <class P> PersistentList filter(P&& keep) const {
        if (empty()) {
            return *this;
        }
        std::shared_ptr<Spine> spine;
        for (std::size_t c = 0; c < m_spine->chunks.size(); ++c) {
            const auto& items = m_spine->chunks[c]->items;
            std::vector<T> kept;
            // A separate flag is needed because `kept` may still be empty after a drop, for
            // example when the chunk's first element goes.
            bool dropped = false;
            for (std::size_t i = 0; i < items.size(); ++i) {
                const bool stays = keep(items[i]);
                if (!stays && !dropped) {
                    dropped = true;
                    kept.insert(kept.end(), items.begin(), items.begin() + static_cast<std::ptrdiff_t>(i));
                } else if (stays && dropped) {
                    kept.push_back(items[i]);
                }
            }
            if (dropped) {
                if (!spine) {
                    spine = std::make_shared<Spine>(*m_spine);
                }
                // A null marks a chunk with nothing left. Removing it at once would shift the
                // later chunks, and `c` would no longer name the same chunk in both spines.
                spine->chunks[c] =
                    kept.empty() ? nullptr : std::make_shared<const Chunk>(Chunk{std::move(kept)});
            }
        }
        if (!spine) {
            return *this;
        }
        std::erase(spine->chunks, nullptr);
        return finish(std::move(spine));
    }

private:
    explicit PersistentList(std::shared_ptr<const Spine> spine)
        : m_spine(std::move(spine)) {}

    // Cuts the elements into chunks of 32 with the remainder in the last: 70 elements give 32, 32
    // and 6. No elements give a null spine, which is what lets `sameAs` hold between any two empty
    // lists.
    static std::shared_ptr<const Spine> build(std::vector<T> items) {
        if (items.empty()) {
            return nullptr;
        }
        auto spine = std::make_shared<Spine>();
        spine->chunks.reserve((items.size() + kChunkSize - 1) / kChunkSize);
        for (std::size_t i = 0; i < items.size(); i += kChunkSize) {
            const auto first = items.begin() + static_cast<std::ptrdiff_t>(i);
            const auto last =
                items.begin() + static_cast<std::ptrdiff_t>(std::min(items.size(), i + kChunkSize));
            spine->chunks.push_back(std::make_shared<const Chunk>(
                Chunk{std::vector<T>(std::make_move_iterator(first), std::make_move_iterator(last))}));
        }
        return index(std::move(spine));
    }

    // Recomputes the starts and, when deletions have left the chunks fragmented, lays them out afresh.
    static PersistentList finish(std::shared_ptr<Spine> spine) {
        std::size_t size = 0;
        for (const auto& chunk : spine->chunks) {
            size += chunk->items.size();
        }
        if (size == 0) {
            return PersistentList();
        }
        // Erasing can leave many small chunks. With 20 elements the limit is 2 * 0 + 4 = 4 chunks,
        // so a fifth triggers a rebuild into one; with 64 elements the limit is 8. The rebuild
        // copies the elements, since the chunks may be shared with other lists.
        if (spine->chunks.size() > 2 * (size / kChunkSize) + 4) {
            std::vector<T> items;
            items.reserve(size);
            for (const auto& chunk : spine->chunks) {
                items.insert(items.end(), chunk->items.begin(), chunk->items.end());
            }
            return PersistentList(build(std::move(items)));
        }
        return PersistentList(index(std::move(spine)));
    }

    // Sets each start to the running total of the lengths before it: chunks of 32, 10 and 32 get
    // starts 0, 32, 42 and size 74.
    static std::shared_ptr<const Spine> index(std::shared_ptr<Spine> spine) {
        spine->starts.resize(spine->chunks.size());
        std::size_t start = 0;
        for (std::size_t c = 0; c < spine->chunks.size(); ++c) {
            spine->starts[c] = start;
            start += spine->chunks[c]->items.size();
        }
        spine->size = start;
        return spine;
    }

    // Gives the chunk and the offset within it by the same search as `operator[]`; the index must
    // be that of an existing element, and the list not empty.
    std::pair<std::size_t, std::size_t> locate(std::size_t index) const {
        const auto& starts = m_spine->starts;
        const std::size_t chunk = std::upper_bound(starts.begin(), starts.end(), index) - starts.begin() - 1;
        return {chunk, index - starts[chunk]};
    }

    std::shared_ptr<const Spine> m_spine;
};

} // namespace vensara
