// Script values and members: reference counting, member lists, arrays, conversions, copies.
#include <algorithm>
#include <cassert>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <sys/mman.h>

#include "script/script_local.h"

#if defined(__has_include)
#if __has_include(<sanitizer/asan_interface.h>)
#include <sanitizer/asan_interface.h>
#endif
#endif
#ifndef ASAN_POISON_MEMORY_REGION
#define ASAN_POISON_MEMORY_REGION(addr, size) ((void)(addr), (void)(size))
#define ASAN_UNPOISON_MEMORY_REGION(addr, size) ((void)(addr), (void)(size))
#endif

namespace {

const std::string text_null = "null";
const std::string text_undefined = "undefined";

// ---- The name index ------------------------------------------------------------------------

// A list this long is searched through an index from then on. Shorter lists (call scopes,
// small objects) are scanned: that is as fast, and they cost no table.
constexpr int32_t index_after = 8;

}  // namespace

// One slot per distinct name holding the first member of that name in list order, marked while
// others share the name: a second member of one name is rare, so the list is searched for the
// others when they are needed instead of every member carrying links for them. Names that are
// array indexes as scripts write them ("0", "1", ... "12") have their slots side by side in
// index order while they come in that order, as array elements mostly do; every other name is
// hashed, with open addressing and linear probing.
struct ScriptMemberIndex {
    // A slot's member with shared_name in its low bit while others share its name; 0: free.
    using Entry = uintptr_t;
    static constexpr Entry shared_name = 1;
    struct Slot {
        Entry first = 0;
        size_t hash = 0;
    };
    std::vector<Slot> slots;  // a power of two long, at most half used
    size_t used = 0;
    // The slots of the index names below its size, by index. A name goes here when it is the
    // next index and no hashed slot holds it, so no name has slots in both places.
    std::vector<Entry> dense;
    size_t hashed_indexes = 0;  // hashed slots whose name is an index name
    uint32_t next_order = 0;  // renumbered before it would wrap
    // The largest index among the members named by digits (the array length less one), while
    // known: an addition keeps it, the removal or renaming of the member holding it forgets it.
    int64_t best = -1;
    bool best_known = false;
};

namespace {

size_t name_hash(std::string_view name) { return script_name_hash(name); }

using Entry = ScriptMemberIndex::Entry;
static_assert(alignof(ScriptMember) > ScriptMemberIndex::shared_name);
inline ScriptMember* entry_member(Entry e) { return reinterpret_cast<ScriptMember*>(e & ~ScriptMemberIndex::shared_name); }

inline bool same_name(std::string_view name, std::string_view b) { return script_same_name(name, b); }

// The slot of `name`, or the free slot where it would go.
[[gnu::always_inline]] inline size_t index_probe(const ScriptMemberIndex* ix, std::string_view name, size_t hash) {
    const size_t mask = ix->slots.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        const ScriptMemberIndex::Slot& s = ix->slots[i];
        if (!s.first || (s.hash == hash && same_name(entry_member(s.first)->name, name))) return i;
    }
}

void index_grow(ScriptMemberIndex* ix, size_t size) {
    std::vector<ScriptMemberIndex::Slot> old = std::move(ix->slots);
    ix->slots.assign(size, {});
    for (const ScriptMemberIndex::Slot& s : old) {
        if (!s.first) continue;
        size_t i = s.hash & (size - 1);
        while (ix->slots[i].first) i = (i + 1) & (size - 1);
        ix->slots[i] = s;
    }
}

// Frees slot `i`, moving later slots of the same run back so that every probe still finds them.
void index_erase_slot(ScriptMemberIndex* ix, size_t i) {
    const size_t mask = ix->slots.size() - 1;
    for (size_t j = (i + 1) & mask; ix->slots[j].first; j = (j + 1) & mask) {
        const size_t home = ix->slots[j].hash & mask;
        // Slot j may move to i when its home does not lie in the cyclic range (i, j].
        if (((j - home) & mask) >= ((j - i) & mask)) {
            ix->slots[i] = ix->slots[j];
            i = j;
        }
    }
    ix->slots[i] = {};
    --ix->used;
}

int64_t digit_index(const ScriptMember* m) {
    return script_text_is_digits(m->name) ? script_member_index(m) : -1;
}

// Room for one more name, made before a list changes so that a failed allocation leaves the
// list and its index in step.
void index_reserve(ScriptMemberIndex* ix) {
    if ((ix->used + 1) * 2 > ix->slots.size()) index_grow(ix, ix->slots.size() * 2);
    if (ix->dense.size() == ix->dense.capacity()) ix->dense.reserve(std::max<size_t>(16, ix->dense.capacity() * 2));
}

// A name that is an array index as a script writes it: decimal digits without a leading zero
// (but "0"), nine at most.
inline bool index_name(std::string_view name, uint32_t* n) {
    if (name.empty() || name.size() > 9 || (name[0] == '0' && name.size() > 1)) return false;
    uint32_t value = 0;
    for (char c : name) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<uint32_t>(c - '0');
    }
    *n = value;
    return true;
}

ScriptMember* index_lookup(const ScriptMemberIndex* ix, std::string_view name) {
    uint32_t n;
    if (index_name(name, &n) && n < ix->dense.size()) return entry_member(ix->dense[n]);
    return entry_member(ix->slots[index_probe(ix, name, name_hash(name))].first);
}

// The first member from `from` on in list order named `name`, `skip` aside.
ScriptMember* next_named(ScriptMember* from, std::string_view name, const ScriptMember* skip) {
    for (ScriptMember* k = from; k; k = k->next)
        if (k != skip && same_name(k->name, name)) return k;
    return nullptr;
}

// Enters `m` in the slot of its name: it becomes the slot's member when it comes first in list
// order, which only a renamed member may do.
void entry_link(Entry& e, ScriptMember* m) {
    ScriptMember* first = entry_member(e);
    if (!first) {
        e = reinterpret_cast<Entry>(m);
        return;
    }
    e = reinterpret_cast<Entry>(m->order < first->order ? m : first) | ScriptMemberIndex::shared_name;
}

// Takes `m`, still in its list under the name it is entered by, out of the slot of its name.
void entry_unlink(Entry& e, ScriptMember* m) {
    if (!(e & ScriptMemberIndex::shared_name)) {
        assert(entry_member(e) == m);
        e = 0;
        return;
    }
    ScriptMember* first = entry_member(e);
    if (first == m) first = next_named(m->next, m->name, nullptr);
    const bool shared = next_named(first->next, m->name, m) != nullptr;
    e = reinterpret_cast<Entry>(first) | (shared ? ScriptMemberIndex::shared_name : 0);
}

// Puts a member into the index at its place in the order of addition (room reserved). An added
// member goes last at once; only a renamed one may step back past later members of its name.
void index_link(ScriptMemberIndex* ix, ScriptMember* m) {
    uint32_t n = 0;
    const bool is_index = index_name(m->name, &n);
    if (is_index && n < ix->dense.size()) {
        entry_link(ix->dense[n], m);
    } else if (is_index && n == ix->dense.size() && ix->hashed_indexes == 0) {
        ix->dense.push_back(0);  // the next index, and no hashed slot can hold it
        entry_link(ix->dense.back(), m);
    } else {
        const size_t hash = name_hash(m->name);
        const size_t at = index_probe(ix, m->name, hash);
        ScriptMemberIndex::Slot& s = ix->slots[at];
        if (is_index && n == ix->dense.size() && !s.first) {
            ix->dense.push_back(0);
            entry_link(ix->dense.back(), m);
        } else {
            if (!s.first) {
                ++ix->used;
                if (is_index) ++ix->hashed_indexes;
                s.hash = hash;
            }
            entry_link(s.first, m);
        }
    }
    if (ix->best_known) ix->best = std::max(ix->best, is_index ? int64_t{n} : digit_index(m));
}

void index_unlink(ScriptMemberIndex* ix, ScriptMember* m) {
    uint32_t n;
    const bool is_index = index_name(m->name, &n);
    if (is_index && n < ix->dense.size()) {
        entry_unlink(ix->dense[n], m);
    } else {
        const size_t at = index_probe(ix, m->name, name_hash(m->name));
        ScriptMemberIndex::Slot& s = ix->slots[at];
        entry_unlink(s.first, m);
        if (!s.first) {
            if (is_index) --ix->hashed_indexes;
            index_erase_slot(ix, at);
        }
    }
    if (ix->best_known && digit_index(m) == ix->best) ix->best_known = false;
}

[[gnu::noinline]] void index_free_rare(ScriptValue* v) {
    ScriptValueRare* rare = v->rare.get();
    delete rare->index;
    rare->index = nullptr;
    if (!rare->native_fn && !rare->body) v->rare.reset();  // scopes and arrays emptied again
}

inline void index_free(ScriptValue* v) {
    if (v->rare && v->rare->index) index_free_rare(v);  // most values have none
}

// The index of a long list, or null when there is no memory for it: the list serves alone.
ScriptMemberIndex* index_build(ScriptValue* v, int32_t count) {
    size_t size = 16;
    while (size < static_cast<size_t>(count) * 2 + 2) size *= 2;
    if (!v->rare) {
        v->rare.reset(new (std::nothrow) ScriptValueRare);
        if (!v->rare) return nullptr;
    }
    auto* ix = new (std::nothrow) ScriptMemberIndex;
    if (!ix) return nullptr;
    try {
        ix->slots.assign(size, {});
        ix->dense.reserve(static_cast<size_t>(count) + 1);
    } catch (const std::bad_alloc&) {
        delete ix;
        return nullptr;
    }
    for (ScriptMember* m = v->first_member; m; m = m->next) {
        m->order = ix->next_order++;
        index_link(ix, m);
    }
    v->rare->index = ix;
    return ix;
}

// Orders from 0 again in list order, which is the order of addition, so every chain keeps
// its order: for a value that has seen four billion additions.
[[gnu::noinline]] void index_renumber(ScriptValue* v, ScriptMemberIndex* ix) {
    ix->next_order = 0;
    for (ScriptMember* m = v->first_member; m; m = m->next) m->order = ix->next_order++;
}

// The largest digit-name index of the list, or -1.
int64_t scan_best(const ScriptValue* v) {
    int64_t best = -1;
    for (ScriptMember* m = v->first_member; m; m = m->next) best = std::max(best, digit_index(m));
    return best;
}

// ---- Storage of values and members ----------------------------------------------------------

// Values and members made standalone (without an interpreter heap, which keeps its own blocks
// below) come and go at a high rate too: each thread keeps a shelf of freed blocks of each kind
// for its next ones; a value may be freed on another thread than the one that made it, which
// only moves a block between shelves.
struct FreeBlock {
    FreeBlock* next;
};
struct BlockShelf {  // trivially destructible, so usable to the very end of its thread
    FreeBlock* head;
    uint32_t room;  // blocks it takes before it is full; 0 too before it opens and once closed
    bool open;      // the closer is registered
    bool closed;    // the thread is ending: blocks go straight back to the system
};
// A larger shelf spares a script that rebuilds a large array the system allocator, but hands
// its blocks out in the scattered order a freed tree left them in: objects read back slower.
constexpr uint32_t shelf_capacity = 4096;
thread_local BlockShelf value_shelf, member_shelf;

void drain(BlockShelf& shelf) {
    while (FreeBlock* b = shelf.head) {
        shelf.head = b->next;
        ::operator delete(b);
    }
    shelf.room = 0;
    shelf.closed = true;
}

struct ShelfCloser {
    ~ShelfCloser() {
        drain(value_shelf);
        drain(member_shelf);
    }
};
thread_local ShelfCloser shelf_closer;

template <typename T>
[[gnu::always_inline]] inline T* make_block() {
    static_assert(sizeof(T) >= sizeof(FreeBlock));
    BlockShelf& shelf = std::is_same_v<T, ScriptValue> ? value_shelf : member_shelf;
    if (FreeBlock* b = shelf.head) {
        shelf.head = b->next;
        ++shelf.room;
        return new (b) T;
    }
    return new T;
}

template <typename T>
[[gnu::noinline]] void free_block_slow(T* p, BlockShelf& shelf) {
    if (shelf.open || shelf.closed) {  // full, or the thread is ending
        delete p;
        return;
    }
    (void)&shelf_closer;  // its first use registers its destructor for this thread
    shelf.open = true;
    shelf.room = shelf_capacity - 1;
    p->~T();
    shelf.head = new (p) FreeBlock{shelf.head};
}

template <typename T>
[[gnu::always_inline]] inline void free_block(T* p) {
    BlockShelf& shelf = std::is_same_v<T, ScriptValue> ? value_shelf : member_shelf;
    if (shelf.room == 0) return free_block_slow(p, shelf);
    p->~T();
    shelf.head = new (p) FreeBlock{shelf.head};
    --shelf.room;
}

// The blocks of an interpreter heap's values and members come from slabs the heap owns, so
// that a script building a large array costs no allocator call per element, and all go back
// at once with the heap. Slabs grow from small (the show runs many small interpreters) to
// large mapped ones. A freed block is poisoned for the address sanitizer until it is handed
// out again.
//
// A member finds its heap without a field of its own: member slabs are cut into aligned pages
// that begin with the heap's address (the slab's header on its first page), and no member
// block crosses a page's end.
constexpr size_t block_page = 4096;
struct HeapSlab {
    ScriptHeap* heap;  // the first word of the slab's first page
    HeapSlab* next;
    size_t size;     // bytes, this header included
    char* used_end;  // how far blocks were carved, once a newer slab took over
    bool mapped;
};
constexpr size_t first_slab = size_t{4} << 10;
constexpr size_t largest_slab = size_t{2} << 20;
constexpr size_t block_align = std::max(alignof(ScriptValue), alignof(ScriptMember));
constexpr size_t slab_header = (sizeof(HeapSlab) + block_align - 1) / block_align * block_align;
template <typename T>
constexpr size_t block_size = (sizeof(T) + block_align - 1) / block_align * block_align;

// A freed heap block. `freed` lies over a live value's heap, which is never 1, so a
// walk over the value slabs tells the values still alive from the freed blocks.
struct HeapFreeBlock {
    HeapFreeBlock* next;
    uintptr_t freed;
};
constexpr uintptr_t freed_mark = 1;
// ScriptValue has no base and no virtual function; its unique_ptr member keeps it from being
// standard-layout for some compilers, where offsetof is conditionally supported: both give it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(!std::is_polymorphic_v<ScriptValue> && offsetof(ScriptValue, heap) == sizeof(void*));
#pragma GCC diagnostic pop
static_assert(sizeof(HeapFreeBlock) <= block_size<ScriptMember> && sizeof(HeapFreeBlock) <= block_size<ScriptValue>);

HeapSlab* slab_new(ScriptHeap* heap, size_t size) {
    void* p = nullptr;
    bool mapped = false;
    if (size >= largest_slab) {
        p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        mapped = p != MAP_FAILED;
        if (!mapped) p = nullptr;
    }
    if (!p) p = ::operator new(size, std::align_val_t{block_page});  // throws bad_alloc as new of one block would
    auto* slab = new (p) HeapSlab{heap, nullptr, size, nullptr, mapped};
    ASAN_POISON_MEMORY_REGION(static_cast<char*>(p) + slab_header, size - slab_header);
    return slab;
}

void slab_free(HeapSlab* slab) {
    ASAN_UNPOISON_MEMORY_REGION(slab, slab->size);
    if (slab->mapped) munmap(slab, slab->size);
    else ::operator delete(static_cast<void*>(slab), std::align_val_t{block_page});
}

[[gnu::noinline]] void heap_add_slab(ScriptHeap* heap, ScriptHeap::Slabs& slabs) {
    const size_t size = slabs.next_size ? slabs.next_size : first_slab;
    HeapSlab* slab = slab_new(heap, size);
    auto* before = static_cast<HeapSlab*>(slabs.newest);
    if (before) before->used_end = slabs.carve;
    slab->next = before;
    slabs.newest = slab;
    slabs.carve = reinterpret_cast<char*>(slab) + slab_header;
    slabs.carve_end = reinterpret_cast<char*>(slab) + size;
    slabs.ready = slabs.carve;
    slabs.next_size = std::min(size * 4, largest_slab);
}

// A fault per page costs more than the page: the pages just ahead of the carving are made
// present a run at a time. Where the system cannot, they fault in one by one as before.
constexpr size_t page_size = 4096;
constexpr size_t ready_run = size_t{64} << 10;
[[gnu::noinline]] void heap_ready_pages(ScriptHeap::Slabs& slabs) {
    const auto at = reinterpret_cast<uintptr_t>(slabs.ready) & ~(page_size - 1);
    const uintptr_t end = std::min(at + ready_run, reinterpret_cast<uintptr_t>(slabs.carve_end) & ~(page_size - 1));
    if (end > at) madvise(reinterpret_cast<void*>(at), end - at, MADV_POPULATE_WRITE);
    // Once the carving is past the slab's last whole page, the rest faults in as it comes.
    slabs.ready = end > reinterpret_cast<uintptr_t>(slabs.carve) ? reinterpret_cast<char*>(end) : slabs.carve_end;
}

// Carves on from the start of the next page of a member slab, its heap's address written there
// first, or from a new slab.
[[gnu::noinline]] void member_page_turn(ScriptHeap* heap, ScriptHeap::Slabs& slabs) {
    constexpr size_t size = block_size<ScriptMember>;
    char* page = reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(slabs.carve) + block_page - 1) & ~(block_page - 1));
    if (page + sizeof heap + size > slabs.carve_end) {
        heap_add_slab(heap, slabs);
        return;
    }
    ASAN_UNPOISON_MEMORY_REGION(page, sizeof heap);
    memcpy(page, &heap, sizeof heap);
    slabs.carve = page + sizeof heap;
}

// The heap whose slab holds a member made with a heap's value.
inline ScriptHeap* member_heap(const ScriptMember* m) {
    ScriptHeap* heap;
    memcpy(&heap, reinterpret_cast<const char*>(reinterpret_cast<uintptr_t>(m) & ~(block_page - 1)), sizeof heap);
    return heap;
}

template <typename T>
[[gnu::always_inline]] inline T* heap_make(ScriptHeap* heap) {
    constexpr size_t size = block_size<T>;
    constexpr bool is_value = std::is_same_v<T, ScriptValue>;
    void*& list = is_value ? heap->free_values : heap->free_members;
    void* p = list;
    if (p) {
        ASAN_UNPOISON_MEMORY_REGION(p, size);
        list = static_cast<HeapFreeBlock*>(p)->next;
    } else {
        ScriptHeap::Slabs& slabs = is_value ? heap->value_slabs : heap->member_slabs;
        if (static_cast<size_t>(slabs.carve_end - slabs.carve) < size) heap_add_slab(heap, slabs);
        if constexpr (!is_value) {
            const size_t at = reinterpret_cast<uintptr_t>(slabs.carve) & (block_page - 1);
            if (at == 0 || at + size > block_page) member_page_turn(heap, slabs);
        }
        p = slabs.carve;
        slabs.carve += size;
        if (slabs.carve > slabs.ready) heap_ready_pages(slabs);
        ASAN_UNPOISON_MEMORY_REGION(p, size);
    }
    return new (p) T;
}

// Destroys the value or member and gives its block back to its heap's list.
template <typename T>
[[gnu::always_inline]] inline void heap_free(ScriptHeap* heap, T* p) {
    void*& list = std::is_same_v<T, ScriptValue> ? heap->free_values : heap->free_members;
    p->~T();
    list = new (p) HeapFreeBlock{static_cast<HeapFreeBlock*>(list), freed_mark};
    ASAN_POISON_MEMORY_REGION(p, block_size<T>);
}

// Calls `fn` on every value of the heap still alive, slab by slab.
template <typename Fn>
void heap_each_value(ScriptHeap* heap, Fn fn) {
    char* end = heap->value_slabs.carve;
    for (auto* slab = static_cast<HeapSlab*>(heap->value_slabs.newest); slab; slab = slab->next) {
        if (slab->used_end) end = slab->used_end;
        for (char* p = reinterpret_cast<char*>(slab) + slab_header; p + block_size<ScriptValue> <= end;
             p += block_size<ScriptValue>) {
            ASAN_UNPOISON_MEMORY_REGION(p, block_size<ScriptValue>);
            if (reinterpret_cast<HeapFreeBlock*>(p)->freed != freed_mark) fn(reinterpret_cast<ScriptValue*>(p));
        }
    }
}

// Bytes of text and names an interpreter's values hold, and the number of values: a run that
// would go past the limits stops with an error instead of exhausting the host's memory.
inline void account_bytes(ScriptHeap* heap, size_t old_size, size_t new_size) {
    if (!heap || old_size == new_size) return;
    if (new_size > old_size) {
        const size_t grow = new_size - old_size;
        if (heap->in_run && heap->text_bytes + grow > SCRIPT_MAX_HEAP_TEXT)
            script_throw("Script texts exceed " + std::to_string(SCRIPT_MAX_HEAP_TEXT) + " bytes");
        heap->text_bytes += grow;
    } else {
        heap->text_bytes -= std::min(heap->text_bytes, old_size - new_size);
    }
}

[[gnu::noinline]] void set_some_text(ScriptValue* v, std::string_view text) {
    account_bytes(v->heap, v->text.size(), text.size());
    v->text.assign(text);
    if (v->rare) v->rare->body.reset();
}

inline void set_text(ScriptValue* v, std::string_view text) {
    if (text.empty() && v->text.empty()) {  // most values: no text before or after
        if (v->rare) v->rare->body.reset();
        return;
    }
    set_some_text(v, text);
}

[[noreturn, gnu::noinline]] void too_many_values() {
    script_throw("Script made more than " + std::to_string(SCRIPT_MAX_VALUES) + " values");
}

[[gnu::always_inline]] inline ScriptValue* value_make(ScriptHeap* heap) {
    if (!heap) return make_block<ScriptValue>();
    auto* v = heap_make<ScriptValue>(heap);
    v->heap = heap;
    ++heap->value_count;
    return v;
}

[[gnu::always_inline]] inline ScriptValue* value_alloc(ScriptHeap* heap) {
    if (heap && heap->in_run && heap->value_count >= SCRIPT_MAX_VALUES) too_many_values();
    return value_make(heap);
}

[[gnu::always_inline]] inline void value_free(ScriptValue* v) {
    if (ScriptHeap* heap = v->heap) {
        --heap->value_count;
        account_bytes(heap, v->text.size(), 0);
        index_free(v);
        heap_free(heap, v);
        return;
    }
    index_free(v);
    free_block(v);
}

inline ScriptMember* member_make(ScriptHeap* heap) {
    if (!heap) return make_block<ScriptMember>();
    auto* m = heap_make<ScriptMember>(heap);
    m->in_heap = 1;
    return m;
}

inline void member_free(ScriptMember* m) {
    if (m->in_heap) heap_free(member_heap(m), m);
    else free_block(m);
}

void print_unref_warning(ScriptValue* v) { script_heap_print(v->heap, "OMFG, we have unreffed too far!\n"); }

// Frees `start` and every value whose last reference goes with it, without recursion, so a
// long chain of objects cannot exhaust the stack.
void destroy_tree(ScriptValue* start) {
    if (!start->first_member) {  // most values: nothing further to release
        value_free(start);
        return;
    }
    std::vector<ScriptValue*> work;  // values with members of their own, released last in first out
    for (ScriptValue* v = start;; v = work.back(), work.pop_back()) {
        ScriptMember* m = v->first_member;
        v->first_member = nullptr;
        index_free(v);
        while (m) {
            ScriptMember* next = m->next;
            if (m->pins > 0) {  // a running expression still holds it: it stays, alone
                m->next = m->prev = nullptr;
                m->owner = nullptr;
                m->orphaned = true;
            } else {
                ScriptValue* mv = m->value;
                account_bytes(mv->heap, m->name.size(), 0);
                member_free(m);
                if (mv->ref_count < 1) print_unref_warning(mv);
                if (--mv->ref_count == 0) {
                    if (mv->first_member) work.push_back(mv);
                    else value_free(mv);  // freeing a value without members shows nowhere, so it goes now
                }
            }
            m = next;
        }
        value_free(v);
        if (work.empty()) return;
    }
}

inline void members_changed(ScriptValue* v) {
    if (ScriptHeap* heap = v->heap) v->members_serial = ++heap->members_serial;
}

// The number field as a whole, whichever of its forms it holds.
inline void copy_number(ScriptValue* dst, const ScriptValue* src) {
    memcpy(&dst->double_value, &src->double_value, sizeof dst->double_value);
}

// An int's bytes beyond its own are 0, as a copy of the field carries them.
inline void set_int_number(ScriptValue* v, int32_t n) {
    v->double_value = 0.0;
    v->int_value = n;
}

void set_type(ScriptValue* v, uint32_t type) {
    v->type_flags = (v->type_flags & ~static_cast<uint32_t>(SCRIPT_TYPE_MASK)) | type;
}

// Puts `m`, in no list, last in `v`'s.
inline void link_last(ScriptValue* v, ScriptMember* m) {
    m->owner = v;
    if (ScriptMember* first = v->first_member) {
        m->prev = first->prev;
        first->prev->next = m;
        first->prev = m;
    } else {
        v->first_member = m;
        m->prev = m;
    }
}

void unlink_member(ScriptValue* v, ScriptMember* m) {
    if (ScriptMemberIndex* ix = script_value_index(v)) index_unlink(ix, m);
    m->owner = nullptr;
    ScriptMember* first = v->first_member;
    if (m == first) v->first_member = m->next;
    else m->prev->next = m->next;
    if (m->next) m->next->prev = m->prev;
    else if (m != first) first->prev = m->prev;  // m was the last
    m->next = m->prev = nullptr;
    members_changed(v);
}

// Destroys a member that has left its list, or leaves it to the handle that still holds it.
void drop_member(ScriptMember* m) {
    if (m->pins > 0) m->orphaned = true;
    else script_member_destroy(m);
}

std::string index_text(int32_t i) { return std::to_string(i); }

// Values on the path of a copy, so that a value reaching itself is shared, not copied again.
ScriptValue* deep_copy_path(const ScriptValue* v, std::vector<const ScriptValue*>& path);

void copy_members(ScriptValue* dst, const ScriptValue* src, std::vector<const ScriptValue*>& path) {
    for (ScriptMember* m = src->first_member; m; m = m->next) {
        bool share = m->name == "prototype" || static_cast<int>(path.size()) >= SCRIPT_MAX_VALUE_DEPTH;
        for (const ScriptValue* p : path) share = share || p == m->value;
        script_value_add_member(dst, m->name, share ? m->value : deep_copy_path(m->value, path));
    }
}

// A copy of the value without its members.
ScriptValue* copy_alone(const ScriptValue* v) {
    ScriptValue* copy = value_alloc(v->heap);
    set_text(copy, v->text);
    copy_number(copy, v);
    copy->type_flags = v->type_flags & SCRIPT_TYPE_MASK;
    if (v->type_flags & SCRIPT_FLAG_NATIVE) set_text(copy, "");
    else if (v->rare && v->rare->body) script_value_rare(copy).body = v->rare->body;  // the same text, so the same tokens
    return copy;
}

ScriptValue* deep_copy_path(const ScriptValue* v, std::vector<const ScriptValue*>& path) {
    ScriptValue* copy = copy_alone(v);
    path.push_back(v);
    copy_members(copy, v, path);
    path.pop_back();
    return copy;
}

}  // namespace

void script_value_assign_text(ScriptValue* v, std::string_view text) { set_text(v, text); }

void script_heap_print(ScriptHeap* heap, std::string_view text) {
    if (heap && heap->output) {
        heap->output(heap->output_user, text);
        return;
    }
    fwrite(text.data(), 1, text.size(), stdout);
}

void script_heap_start(ScriptHeap* heap) {
    static std::atomic<uint64_t> next_start{0};
    heap->members_serial = next_start.fetch_add(uint64_t{1} << 40, std::memory_order_relaxed);
}

bool script_heap_refers_outside(ScriptHeap* heap) {
    bool outside = false;
    heap_each_value(heap, [heap, &outside](const ScriptValue* v) {
        for (const ScriptMember* m = v->first_member; m && !outside; m = m->next) outside = m->value->heap != heap;
    });
    return outside;
}

void script_heap_free_all(ScriptHeap* heap) {
    // Members first, all of them, so that no value is freed while a member still points at it.
    // A member of this heap's slabs goes with them; another is given back where it came from.
    heap_each_value(heap, [heap](ScriptValue* v) {
        ScriptMember* m = v->first_member;
        while (m) {
            ScriptMember* next = m->next;
            if (m->in_heap && member_heap(m) == heap) m->~ScriptMember();
            else member_free(m);
            m = next;
        }
        v->first_member = nullptr;
        index_free(v);
    });
    heap_each_value(heap, [](ScriptValue* v) { v->~ScriptValue(); });
    heap->value_count = 0;
    heap->text_bytes = 0;
    heap->free_values = heap->free_members = nullptr;
    for (ScriptHeap::Slabs* slabs : {&heap->value_slabs, &heap->member_slabs}) {
        while (auto* slab = static_cast<HeapSlab*>(slabs->newest)) {
            slabs->newest = slab->next;
            slab_free(slab);
        }
        *slabs = {};
    }
}

int32_t script_parse_int(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    auto hex_digit = [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    };
    int base = 10;
    if (i + 2 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X') && hex_digit(text[i + 2])) {
        base = 16;
        i += 2;
    } else if (i < text.size() && text[i] == '0') {
        base = 8;
    }
    int64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        int digit;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        else break;
        if (digit >= base) break;
        if (magnitude <= (int64_t{1} << 40)) magnitude = magnitude * base + digit;  // stays far above int32
    }
    const int64_t value = negative ? -magnitude : magnitude;
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(value);
}

// ---- Making and releasing -------------------------------------------------------------------

ScriptValue* script_value_new(ScriptHeap* heap) { return value_alloc(heap); }

ScriptValue* script_value_new_string(ScriptHeap* heap, std::string_view text) {
    ScriptValue* v = value_alloc(heap);
    v->type_flags = SCRIPT_TYPE_STRING;
    set_text(v, text);
    return v;
}

ScriptValue* script_value_new_from_text(ScriptHeap* heap, std::string_view text, uint32_t type_flags) {
    ScriptValue* v = value_alloc(heap);
    v->type_flags = type_flags;
    if (type_flags & SCRIPT_TYPE_INT) {
        v->int_value = script_parse_int(text);
    } else if (type_flags & SCRIPT_TYPE_DOUBLE) {
        // The longest readable prefix of: sign, digits, decimal point, exponent.
        size_t i = 0;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        const size_t body = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
        if (i < text.size() && text[i] == '.') {
            ++i;
            while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
        }
        const size_t mantissa_end = i;
        if (mantissa_end > body && !(mantissa_end == body + 1 && text[body] == '.') && i < text.size() &&
            (text[i] == 'e' || text[i] == 'E')) {
            size_t j = i + 1;
            if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
            if (j < text.size() && text[j] >= '0' && text[j] <= '9') {
                while (j < text.size() && text[j] >= '0' && text[j] <= '9') ++j;
                i = j;
            }
        }
        std::string_view number = text.substr(0, i);
        if (!number.empty() && number[0] == '+') number.remove_prefix(1);
        double x = 0.0;
        if (!number.empty()) std::from_chars(number.data(), number.data() + number.size(), x);
        v->double_value = x;
    } else {
        set_text(v, text);
    }
    return v;
}

ScriptValue* script_value_new_int(ScriptHeap* heap, int32_t n) {
    ScriptValue* v = value_alloc(heap);
    v->type_flags = SCRIPT_TYPE_INT;
    v->int_value = n;
    return v;
}

ScriptValue* script_value_new_double(ScriptHeap* heap, double x) {
    ScriptValue* v = value_alloc(heap);
    v->type_flags = SCRIPT_TYPE_DOUBLE;
    v->double_value = x;
    return v;
}

ScriptValue* script_value_new_counted(ScriptHeap* heap) {
    --heap->value_count;  // counted again as it is made
    return value_make(heap);
}

void script_heap_check_values(ScriptHeap* heap, size_t more) {
    if (heap && heap->in_run && heap->value_count + more >= SCRIPT_MAX_VALUES) too_many_values();
}

void script_heap_count_text(ScriptHeap* heap, size_t old_size, size_t new_size) {
    account_bytes(heap, old_size, new_size);
}

void script_value_reuse_int(ScriptValue* v, int32_t n) {
    script_heap_check_values(v->heap, 0);
    v->type_flags = SCRIPT_TYPE_INT;
    set_int_number(v, n);
    set_text(v, "");
}

ScriptValue* script_value_new_joined(ScriptHeap* heap, std::string_view s, std::string_view t) {
    ScriptValue* v = value_alloc(heap);
    v->type_flags = SCRIPT_TYPE_STRING;
    account_bytes(heap, 0, s.size() + t.size());
    v->text.reserve(s.size() + t.size());
    v->text.append(s);
    v->text.append(t);
    return v;
}

ScriptValue* script_value_join_taking(ScriptValue* a, ScriptValue* b) {
    // The steps of script_value_math_op for a string on the left, in its order.
    const std::string& t = script_value_to_string(b);
    if (a->text.size() + t.size() > SCRIPT_MAX_TEXT)
        script_throw("String longer than " + std::to_string(SCRIPT_MAX_TEXT) + " bytes");
    ScriptValue* v = value_alloc(a->heap);
    v->type_flags = SCRIPT_TYPE_STRING;
    account_bytes(a->heap, 0, a->text.size() + t.size());
    v->text = std::move(a->text);
    a->text.clear();
    v->text.append(t);
    return v;
}

void script_value_append_text(ScriptValue* v, std::string_view tail) {
    // The joined value is made while this one is alive: both are counted, then this one goes.
    script_heap_check_values(v->heap, 0);
    const size_t size = v->text.size();
    account_bytes(v->heap, 0, size + tail.size());
    account_bytes(v->heap, size, 0);
    v->text.append(tail);
    if (v->rare) v->rare->body.reset();
}

void script_value_ref(ScriptValue* v) { ++v->ref_count; }

void script_value_unref(ScriptValue* v) {
    if (v->ref_count < 1) print_unref_warning(v);
    if (--v->ref_count != 0) return;
    if (v->first_member) destroy_tree(v);
    else value_free(v);  // most values: nothing further to release
}

void script_value_destroy(ScriptValue* v) { destroy_tree(v); }

// ---- Members ----------------------------------------------------------------------------

ScriptMember* script_member_new(std::string_view name, ScriptValue* value) {
    account_bytes(value->heap, 0, name.size());
    auto* m = member_make(value->heap);
    m->name = name;
    m->value = value;
    script_value_ref(value);
    return m;
}

void script_member_destroy(ScriptMember* m) {
    ScriptValue* v = m->value;
    account_bytes(v->heap, m->name.size(), 0);
    member_free(m);
    script_value_unref(v);
}

void script_member_replace(ScriptMember* m, ScriptValue* v) {
    if (!v) v = value_alloc(m->value->heap);
    script_value_ref(v);
    ScriptValue* old = m->value;
    m->value = v;
    script_value_unref(old);
}

int32_t script_member_index(const ScriptMember* m) {
    // Decimal only: an optional sign and digits; a leading 0 is not octal here.
    const std::string_view s = m->name;
    size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    int64_t n = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i)
        if (n <= (int64_t{1} << 40)) n = n * 10 + (s[i] - '0');
    if (negative) n = -n;
    if (n > INT32_MAX) return INT32_MAX;
    if (n < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(n);
}

void script_member_set_index(ScriptMember* m, int32_t n) {
    ScriptName name;
    name = index_text(n);
    account_bytes(m->value->heap, m->name.size(), name.size());
    ScriptMemberIndex* ix = m->owner ? script_value_index(m->owner) : nullptr;
    if (ix) {
        index_reserve(ix);
        index_unlink(ix, m);
    }
    m->name.swap(name);
    if (ix) index_link(ix, m);
    if (m->owner) members_changed(m->owner);
}

ScriptMember* script_value_find_member(const ScriptValue* v, std::string_view name) {
    if (const ScriptMemberIndex* ix = script_value_index(v)) return index_lookup(ix, name);
    return script_value_find_member_hashed(v, name, 0);
}

ScriptMember* script_value_find_member_hashed(const ScriptValue* v, std::string_view name, size_t hash) {
    if (const ScriptMemberIndex* ix = script_value_index(v)) {
        if (!name.empty() && name[0] >= '0' && name[0] <= '9') return index_lookup(ix, name);  // maybe an index name
        return entry_member(ix->slots[index_probe(ix, name, hash)].first);
    }
    int32_t scanned = 0;
    ScriptMember* m = v->first_member;
    for (; m && !same_name(m->name, name); m = m->next) ++scanned;
    // Indexing changes no member and no link, so a caller walking the list walks on safely.
    if (scanned >= index_after) index_build(const_cast<ScriptValue*>(v), script_value_member_count(v));
    return m;
}

ScriptMember* script_value_find_element(const ScriptValue* v, int32_t n) {
    // The side-by-side slots hold every index name below their size (index_lookup reads them so).
    if (const ScriptMemberIndex* ix = script_value_index(v); ix && n >= 0) {
        if (static_cast<uint32_t>(n) < ix->dense.size()) return entry_member(ix->dense[static_cast<uint32_t>(n)]);
        // Index names past them are hashed only once one came out of order; n's text is such a
        // name while it has at most nine digits.
        if (ix->hashed_indexes == 0 && n <= 999999999) return nullptr;
    }
    char key[16];
    const auto end = std::to_chars(key, key + sizeof key, n).ptr;
    return script_value_find_member(v, std::string_view(key, static_cast<size_t>(end - key)));
}

ScriptMember* script_value_find_or_add(ScriptValue* v, std::string_view name, uint32_t type_flags) {
    if (ScriptMember* m = script_value_find_member(v, name)) return m;
    return script_value_add_member(v, name, script_value_new_from_text(v->heap, "", type_flags));
}

ScriptMember* script_value_find_or_add_path(ScriptValue* v, std::string_view path) {
    for (;;) {
        const size_t dot = path.find('.');
        if (dot == std::string_view::npos) return script_value_find_or_add(v, path, 0);
        ScriptMember* head = script_value_find_or_add(v, path.substr(0, dot), SCRIPT_TYPE_OBJECT);
        v = head->value;
        path.remove_prefix(dot + 1);
    }
}

ScriptMember* script_value_add_member(ScriptValue* v, std::string_view name, ScriptValue* value) {
    if (script_value_is_undefined(v)) v->type_flags = SCRIPT_TYPE_OBJECT;
    const bool made = !value;
    if (made) value = value_alloc(v->heap);
    ScriptMember* m;
    try {
        if (ScriptMemberIndex* ix = script_value_index(v)) index_reserve(ix);
        m = script_member_new(name, value);
    } catch (...) {
        if (made) value_free(value);  // nothing else holds it: it would stay counted until the heap goes
        throw;
    }
    link_last(v, m);
    if (ScriptMemberIndex* ix = script_value_index(v)) {
        if (ix->next_order == UINT32_MAX) index_renumber(v, ix);
        m->order = ix->next_order++;
        index_link(ix, m);
    }
    members_changed(v);
    return m;
}

ScriptMember* script_value_add_element(ScriptValue* v, int32_t n, ScriptValue* value) {
    char key[16];
    const auto key_end = std::to_chars(key, key + sizeof key, n).ptr;
    const std::string_view name(key, static_cast<size_t>(key_end - key));
    ScriptMemberIndex* ix = script_value_index(v);
    // The next index of a list whose indexes all sit side by side (as index_link enters it), the
    // most of array writes; any other the general way.
    if (!ix || n < 0 || static_cast<size_t>(n) != ix->dense.size() || ix->hashed_indexes != 0 ||
        script_value_is_undefined(v) || ix->next_order == UINT32_MAX)
        return script_value_add_member(v, name, value);
    index_reserve(ix);
    ScriptMember* m = script_member_new(name, value);
    link_last(v, m);
    m->order = ix->next_order++;
    ix->dense.push_back(reinterpret_cast<Entry>(m));
    if (ix->best_known) ix->best = std::max(ix->best, int64_t{n});
    members_changed(v);
    return m;
}

ScriptMember* script_value_set_member(ScriptValue* v, std::string_view name, ScriptValue* value) {
    ScriptValue* made = value ? nullptr : value_alloc(v->heap);
    if (ScriptMember* m = script_value_find_member(v, name)) {
        script_member_replace(m, made ? made : value);
        return m;
    }
    try {
        return script_value_add_member(v, name, made ? made : value);
    } catch (...) {
        if (made) value_free(made);  // as script_value_add_member frees the value it made
        throw;
    }
}

void script_value_remove_member(ScriptValue* v, ScriptMember* m) {
    unlink_member(v, m);
    drop_member(m);
}

void script_value_remove_member_value(ScriptValue* v, const ScriptValue* value) {
    for (ScriptMember* m = v->first_member; m; m = m->next) {
        if (m->value == value) {
            script_value_remove_member(v, m);
            return;
        }
    }
}

void script_value_clear_members(ScriptValue* v) {
    // The table goes first: an emptied value starts again without one, and the members leave
    // without a search of the list for others of their names.
    index_free(v);
    while (v->first_member) script_value_remove_member(v, v->first_member);
}

int32_t script_value_member_count(const ScriptValue* v) {
    int32_t n = 0;
    for (ScriptMember* m = v->first_member; m; m = m->next) ++n;
    return n;
}

// ---- Arrays -------------------------------------------------------------------------------

int32_t script_value_array_length(const ScriptValue* v) {
    if (!(v->type_flags & SCRIPT_TYPE_ARRAY)) return 0;
    ScriptMemberIndex* ix = script_value_index(v);
    if (!ix) {
        const int32_t count = script_value_member_count(v);
        if (count >= index_after) ix = index_build(const_cast<ScriptValue*>(v), count);
        if (!ix) return static_cast<int32_t>(std::min<int64_t>(scan_best(v) + 1, INT32_MAX));
    }
    if (!ix->best_known) {
        ix->best = scan_best(v);
        ix->best_known = true;
    }
    return static_cast<int32_t>(std::min<int64_t>(ix->best + 1, INT32_MAX));
}

ScriptValue* script_value_get_index(ScriptValue* v, int32_t i) {
    if (ScriptMember* m = script_value_find_member(v, index_text(i))) return m->value;
    ScriptValue* null_value = value_alloc(v->heap);
    null_value->type_flags = SCRIPT_TYPE_NULL;
    return null_value;
}

void script_value_set_index(ScriptValue* v, int32_t i, ScriptValue* value) {
    const std::string name = index_text(i);
    ScriptMember* m = script_value_find_member(v, name);
    const bool undefined = !value || script_value_is_undefined(value);
    if (m) {
        if (undefined) script_value_remove_member(v, m);
        else script_member_replace(m, value);
    } else if (!undefined) {
        script_value_add_member(v, name, value);
    }
}

void script_value_set_array(ScriptValue* v) {
    set_type(v, SCRIPT_TYPE_ARRAY);
    set_text(v, "");
    v->double_value = 0.0;
    script_value_clear_members(v);
}

// ---- Setters and conversions ---------------------------------------------------------------

void script_value_set_int(ScriptValue* v, int32_t n) {
    set_type(v, SCRIPT_TYPE_INT);
    set_int_number(v, n);
    set_text(v, "");
}

void script_value_set_double(ScriptValue* v, double x) {
    set_type(v, SCRIPT_TYPE_DOUBLE);
    v->double_value = x;
    set_text(v, "");
}

void script_value_set_string(ScriptValue* v, std::string_view s) {
    set_type(v, SCRIPT_TYPE_STRING);
    set_text(v, s);
    v->double_value = 0.0;
}

void script_value_set_undefined(ScriptValue* v) {
    set_type(v, 0);
    set_text(v, "");
    v->double_value = 0.0;
    script_value_clear_members(v);
}

int32_t script_value_get_int(const ScriptValue* v) {
    if (v->type_flags & SCRIPT_TYPE_INT) return v->int_value;
    if (v->type_flags & SCRIPT_TYPE_DOUBLE) {
        const double t = std::trunc(v->double_value);
        if (std::isnan(t) || t < -2147483648.0 || t > 2147483647.0) return INT32_MIN;
        return static_cast<int32_t>(t);
    }
    return 0;
}

double script_value_get_double(const ScriptValue* v) {
    if (v->type_flags & SCRIPT_TYPE_DOUBLE) return v->double_value;
    if (v->type_flags & SCRIPT_TYPE_INT) return v->int_value;
    return 0.0;
}

bool script_value_get_bool(const ScriptValue* v) { return script_value_get_int(v) != 0; }

const std::string& script_value_to_string(ScriptValue* v) {
    if (v->type_flags & SCRIPT_TYPE_INT) {
        char buffer[16];
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, v->int_value).ptr;
        set_text(v, std::string_view(buffer, static_cast<size_t>(end - buffer)));
        return v->text;
    }
    if (v->type_flags & SCRIPT_TYPE_DOUBLE) {
        // Fixed notation with six decimals, as long as the number needs (1e308 has 316 digits).
        char buffer[400];
        const int n = snprintf(buffer, sizeof buffer, "%f", v->double_value);
        set_text(v, std::string_view(buffer, n > 0 ? std::min<size_t>(n, sizeof buffer - 1) : 0));
        return v->text;
    }
    if (v->type_flags & SCRIPT_TYPE_NULL) return text_null;
    if (script_value_is_undefined(v)) return text_undefined;
    return v->text;
}

bool script_value_equals(ScriptValue* a, ScriptValue* b) {
    ScriptValue* r = script_value_math_op(a, b, SCRIPT_TOKEN_EQUAL);
    const bool eq = script_value_get_bool(r);
    script_value_destroy(r);
    return eq;
}

// ---- Copies ----------------------------------------------------------------------------------

void script_value_copy_from(ScriptValue* dst, const ScriptValue* src) {
    if (!src) {
        script_value_set_undefined(dst);
        return;
    }
    // Hold the source: clearing dst's members may drop the last other reference to it.
    ScriptValue* held = src->ref_count > 0 ? const_cast<ScriptValue*>(src) : nullptr;
    if (held) script_value_ref(held);
    if (dst != src) set_text(dst, src->text);
    copy_number(dst, src);
    set_type(dst, src->type_flags & SCRIPT_TYPE_MASK);
    script_value_clear_members(dst);
    std::vector<const ScriptValue*> path{src};
    copy_members(dst, src, path);
    if (held) script_value_unref(held);
}

ScriptValue* script_value_deep_copy(const ScriptValue* v) {
    if (!v->first_member) return copy_alone(v);  // arguments mostly: no path to keep
    std::vector<const ScriptValue*> path;
    return deep_copy_path(v, path);
}

// ---- Text tests ---------------------------------------------------------------------------

bool script_text_is_digits(std::string_view text) {
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

bool script_text_is_identifier_or_empty(std::string_view text) {
    auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
    if (text.empty()) return true;
    if (!letter(text[0])) return false;
    for (char c : text)
        if (!letter(c) && !(c >= '0' && c <= '9')) return false;
    return true;
}

bool script_text_is_identifier(std::string_view text) {
    return !text.empty() && script_text_is_identifier_or_empty(text);
}

std::string script_text_replace_char(std::string_view text, char ch, std::string_view replacement) {
    std::string out;
    for (char c : text) {
        if (c == ch) out += replacement;
        else out += c;
    }
    return out;
}
