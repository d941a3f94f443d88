/*
 * Carries the open lanes of a commit graph past one commit at a time. step finds the lanes
 * expecting the commit through a hash index, closes them, puts the node in the lowest, then opens
 * or joins a lane for each parent, recording edges when it is given a row. activate and deactivate
 * keep the index, the bitmap of active lanes and the colour counts in agreement, so changes of a
 * lane's id or activity have to go through them. Commits must come in history order, since each
 * step starts from the lanes the last one left. snapshot packs the active lanes; a restore
 * rebuilds the index and counts from them.
 */
#include "desktop/history/laneState.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstring>

namespace vantor::desktop {

namespace {

// A row seldom has more than a few matching lanes; keep them off the heap.
class LaneList {
public:
    // The first eight lanes go to m_inline and later ones to m_more, while m_size counts both: the
    // ninth lane lands in m_more[0] and is read back at index 8.
    void push(std::int32_t lane)
    {
        if (m_size < inlineCount)
            m_inline[m_size] = lane;
        else
            m_more.push_back(lane);
        ++m_size;
    }
    std::size_t size() const { return m_size; }
    std::int32_t operator[](std::size_t i) const { return i < inlineCount ? m_inline[i] : m_more[i - inlineCount]; }
    void sort()
    {
        if (m_size <= inlineCount) {
            std::sort(m_inline, m_inline + m_size);
            return;
        }
        // Past eight entries both parts are sorted as one sequence and split again, so that index
        // 0 is the lowest lane of all and not just of the first eight pushed.
        std::vector<std::int32_t> all(m_inline, m_inline + inlineCount);
        all.insert(all.end(), m_more.begin(), m_more.end());
        std::sort(all.begin(), all.end());
        std::copy(all.begin(), all.begin() + inlineCount, m_inline);
        m_more.assign(all.begin() + inlineCount, all.end());
    }

private:
    static constexpr std::size_t inlineCount = 8;
    std::int32_t m_inline[inlineCount] {};
    std::vector<std::int32_t> m_more;
    std::size_t m_size = 0;
};

} // namespace

// The slot where the probe for an id starts, taken from its first eight bytes. The mask acts as a
// modulo only because the table size is a power of two, and the table must not be empty.
std::size_t LaneState::home(const PartialSHA1& id) const
{
    std::uint64_t head;
    std::memcpy(&head, id.bytes.data(), sizeof head);
    return static_cast<std::size_t>((head * 0x9E3779B97F4A7C15ull) >> 32) & (m_index.size() - 1);
}

template<typename Visit>
void LaneState::forEachExpecting(const PartialSHA1& id, Visit visit) const
{
    // The table has no slots until a first lane is indexed, and home needs at least one.
    if (m_index.empty())
        return;
    std::size_t mask = m_index.size() - 1;
    // The table is at most half full, so the walk meets an empty slot and ends. Lanes come in
    // probe order, not lane order: callers that want the lowest must compare or sort. `visit` must
    // not change the index during the walk.
    for (std::size_t slot = home(id); m_index[slot] != none; slot = (slot + 1) & mask) {
        if (m_lanes[m_index[slot]].id == id)
            visit(m_index[slot]);
    }
}

std::int32_t LaneState::firstExpecting(const PartialSHA1& id) const
{
    std::int32_t first = none;
    forEachExpecting(id, [&first](std::int32_t lane) {
        if (first == none || lane < first)
            first = lane;
    });
    return first;
}

void LaneState::index(std::int32_t lane)
{
    // m_activeCount does not include this lane yet, hence the + 1: with 64 slots the 32nd lane
    // still fits, and the 33rd doubles the table first.
    if ((m_activeCount + 1) * 2 > m_index.size())
        growIndex();
    std::size_t mask = m_index.size() - 1;
    std::size_t slot = home(m_lanes[lane].id);
    while (m_index[slot] != none)
        slot = (slot + 1) & mask;
    m_index[slot] = lane;
}

// The lane must be in the table and still hold the id it was indexed under: the search starts at
// that id's home and stops only on finding the lane.
void LaneState::unindex(std::int32_t lane)
{
    std::size_t mask = m_index.size() - 1;
    std::size_t hole = home(m_lanes[lane].id);
    while (m_index[hole] != lane)
        hole = (hole + 1) & mask;
    // Backward shift: move later entries of the probe run into the hole when
    // their home is not between the hole and where they sit.
    for (std::size_t next = (hole + 1) & mask; m_index[next] != none; next = (next + 1) & mask) {
        std::size_t wanted = home(m_lanes[m_index[next]].id);
        // Both tests ask whether `wanted` lies after the hole and no later than `next`, the second
        // for a run that wraps past the table's end. With the hole at 5, an entry at 6 whose home
        // is 5 moves, since a probe from 5 would stop at the hole; one whose home is 6 stays. With
        // the hole at 62 and an entry at 1, homes 63, 0 and 1 stay and home 62 moves.
        bool staysPut = hole <= next ? (hole < wanted && wanted <= next) : (hole < wanted || wanted <= next);
        if (!staysPut) {
            m_index[hole] = m_index[next];
            hole = next;
        }
    }
    m_index[hole] = none;
}

void LaneState::growIndex()
{
    // A home depends on the table size, so each lane is placed anew rather than copied across.
    // Starting at 64 and doubling keeps the size a power of two.
    std::vector<std::int32_t> old = std::move(m_index);
    m_index.assign(std::max<std::size_t>(64, old.size() * 2), none);
    std::size_t mask = m_index.size() - 1;
    for (std::int32_t lane : old) {
        if (lane == none)
            continue;
        std::size_t slot = home(m_lanes[lane].id);
        while (m_index[slot] != none)
            slot = (slot + 1) & mask;
        m_index[slot] = lane;
    }
}

// Finds the first zero bit, treating `except` as taken. With three lanes, all active, the first
// zero is bit 3; that is not below the lane count, so the result is none and the caller appends a
// lane.
std::int32_t LaneState::lowestFreeLane(std::int32_t except) const
{
    for (std::size_t word = 0; word < m_activeBits.size(); ++word) {
        std::uint64_t free = ~m_activeBits[word];
        if (except != none && std::size_t(except) / 64 == word)
            free &= ~(std::uint64_t(1) << (except % 64));
        if (free) {
            std::size_t lane = word * 64 + std::size_t(std::countr_zero(free));
            return lane < m_lanes.size() ? static_cast<std::int32_t>(lane) : none; // bits past the last lane are free
        }
    }
    return none;
}

std::int32_t LaneState::appendLane()
{
    m_lanes.push_back(LaneSlot {});
    if (m_keepsDrawnRows)
        m_drawnUntil.push_back(0);
    // One word covers 64 lanes, so the 65th lane adds the second word.
    if (m_lanes.size() > m_activeBits.size() * 64)
        m_activeBits.push_back(0);
    return static_cast<std::int32_t>(m_lanes.size() - 1);
}

// The lane must be inactive: a new id written over an indexed one would leave the table entry
// where unindex no longer looks for it.
void LaneState::activate(std::int32_t lane, const PartialSHA1& id, ParentSlot origin)
{
    LaneSlot& slot = m_lanes[lane];
    slot.id = id;
    slot.origin = origin;
    markActive(lane);
}

void LaneState::markActive(std::int32_t lane)
{
    LaneSlot& slot = m_lanes[lane];
    slot.active = true;
    index(lane);
    m_activeBits[lane / 64] |= std::uint64_t(1) << (lane % 64);
    ++m_activeColours[slot.colour & 7];
    ++m_activeCount;
}

void LaneState::deactivate(std::int32_t lane)
{
    LaneSlot& slot = m_lanes[lane];
    unindex(lane);
    slot.active = false;
    m_activeBits[lane / 64] &= ~(std::uint64_t(1) << (lane % 64));
    --m_activeColours[slot.colour & 7];
    --m_activeCount;
}

void LaneState::setColour(std::int32_t lane, std::int32_t colour)
{
    LaneSlot& slot = m_lanes[lane];
    // An inactive lane is in no colour count; markActive counts it later under the colour it has
    // by then.
    if (slot.active) {
        --m_activeColours[slot.colour & 7];
        ++m_activeColours[colour & 7];
    }
    slot.colour = colour;
}

// With m_nextColour 6 and colours 6 and 7 in use, the candidates run 6, 7, 0: the pick is 0 and
// m_nextColour becomes 1. When all eight are in use the pick is m_nextColour itself, which still
// moves on, so repeats are spread over the colours.
std::int32_t LaneState::pickColour(std::size_t lane)
{
    std::array<std::int32_t, 8> inUse = m_activeColours;
    if (lane < m_lanes.size() && m_lanes[lane].active)
        --inUse[m_lanes[lane].colour & 7]; // the lane being coloured does not count
    std::int32_t pick = m_nextColour;
    for (std::int32_t k = 0; k < 8; ++k) {
        std::int32_t candidate = (m_nextColour + k) % 8;
        if (inUse[candidate] == 0) {
            pick = candidate;
            break;
        }
    }
    m_nextColour = (pick + 1) % 8;
    return pick;
}

namespace {

/** Where the store keeps parent `i` of those given to a step. */
ParentSlot originOf(const RowParents* origin, std::size_t i)
{
    if (!origin)
        return noParentSlot;
    // Added in 64 bits so that the sum cannot wrap into a valid slot: a `first` left at
    // noParentSlot stays at or above it and gives noParentSlot. With first 100 and indices {0, 2},
    // parent 1 lies in slot 102.
    std::uint64_t slot = origin->first + (origin->indices.empty() ? i : origin->indices[i]);
    return slot < noParentSlot ? static_cast<ParentSlot>(slot) : noParentSlot;
}

} // namespace

// Only the lanes that end here and the node's lane need marking: a lane that stays open is refused
// by laneForLineUp for being active, and is marked in the row where it ends. The node lane's old
// value must be read before it is overwritten. If the eleventh row (row 10) opens lane 3, last
// drawn by row 4, m_lastNodeDrawnUntil is 5 and m_drawnUntil[3] becomes 11.
template<typename Matches>
void LaneState::noteDrawn(const Matches& matches, std::int32_t node)
{
    const std::uint64_t until = ++m_rowsStepped;
    m_lastNode = node;
    m_lastNodeDrawnUntil = matches.size() > 0 ? until : m_drawnUntil[node]; // a lane from above ends in a matched node
    for (std::size_t i = 0; i < matches.size(); ++i)
        m_drawnUntil[matches[i]] = until;
    m_drawnUntil[node] = until;
}

// advance and layoutRow are one algorithm; only layoutRow records edges.
std::int32_t LaneState::step(const PartialSHA1& id, std::span<const PartialSHA1> parents, const RowParents* origin, GraphRow* row)
{
    // Collected in full before a lane is closed, because unindex moves table entries that the walk
    // may not have reached.
    LaneList matches;
    forEachExpecting(id, [&matches](std::int32_t lane) { matches.push(lane); });
    matches.sort(); // the lowest matching lane takes the node

    std::int32_t node;
    std::int32_t nodeColour;
    if (matches.size() > 0) {
        node = matches[0];
        nodeColour = m_lanes[node].colour;
    } else {
        // A commit no lane expects: a branch tip takes the lowest free lane.
        node = lowestFreeLane(none);
        if (node == none)
            node = appendLane();
        nodeColour = pickColour(static_cast<std::size_t>(node));
        setColour(node, nodeColour);
    }

    std::int32_t highestLane = node;
    if (row) {
        // Sized once and filled in place: a wide row has hundreds of lanes.
        row->edges.reserve(m_activeCount + parents.size());
        row->edges.resize(m_activeCount);
        GraphEdge* edge = row->edges.data();
        // Runs while the matched lanes are still active, so they get an edge too: it has no lower
        // lane, as it ends in the node. Exactly m_activeCount bits are set, which is the number of
        // edges sized above.
        for (std::size_t word = 0; word < m_activeBits.size(); ++word) {
            for (std::uint64_t bits = m_activeBits[word]; bits; bits &= bits - 1) {
                auto lane = static_cast<std::int32_t>(word * 64 + std::size_t(std::countr_zero(bits)));
                const LaneSlot& slot = m_lanes[lane];
                edge->upperLane = lane;
                edge->lowerLane = slot.id == id ? std::nullopt : std::optional<std::int32_t>(lane);
                edge->colour = slot.colour;
                ++edge;
                highestLane = lane; // lanes come in increasing order
            }
        }
        highestLane = std::max(highestLane, node);
    }
    for (std::size_t i = 0; i < matches.size(); ++i)
        deactivate(matches[i]);

    if (!parents.empty()) {
        // The first parent continues in the node's lane, even when another lane
        // already expects it: the two lanes meet again at that commit's row.
        activate(node, parents[0], originOf(origin, 0));
        if (row)
            row->edges.push_back(GraphEdge {std::nullopt, node, nodeColour});

        std::size_t nextMatch = 1; // matched lanes are offered again, each once
        for (std::size_t p = 1; p < parents.size(); ++p) {
            const PartialSHA1& parent = parents[p];
            // A parent that some lane already expects is joined there, in the lowest such lane,
            // and opens nothing. The node's lane is active again by now, so a parent listed twice
            // joins it.
            std::int32_t lane = firstExpecting(parent);
            if (lane == none) {
                // Lanes that just ended in the node are preferred to lower free ones. If lanes 0
                // and 2 met here and lane 1 is free, the first parent keeps lane 0 and a new
                // second parent takes lane 2.
                while (lane == none && nextMatch < matches.size()) {
                    std::int32_t candidate = matches[nextMatch++];
                    if (!m_lanes[candidate].active)
                        lane = candidate;
                }
                if (lane == none)
                    lane = lowestFreeLane(node);
                if (lane == none)
                    lane = appendLane();
                // Coloured while inactive, so that activate counts the lane once, under its new
                // colour.
                setColour(lane, pickColour(static_cast<std::size_t>(lane)));
                activate(lane, parent, originOf(origin, p));
            }
            if (row)
                row->edges.push_back(GraphEdge {std::nullopt, lane, m_lanes[lane].colour});
            highestLane = std::max(highestLane, lane);
        }
    } // a root frees its lanes and continues none

    if (row) {
        row->nodeLane = node;
        row->laneCount = highestLane + 1;
        row->colour = nodeColour;
    }
    if (m_keepsDrawnRows)
        noteDrawn(matches, node);
    return node;
}

std::int32_t LaneState::advance(const PartialSHA1& id, std::span<const PartialSHA1> parents, const RowParents* origin)
{
    return step(id, parents, origin, nullptr);
}

// No origin is passed, so the lanes this opens are held by id in a later snapshot.
GraphRow LaneState::layoutRow(const PartialSHA1& id, std::span<const PartialSHA1> parents)
{
    GraphRow row;
    step(id, parents, nullptr, &row);
    return row;
}

void LaneState::layoutRow(const PartialSHA1& id, std::span<const PartialSHA1> parents, GraphRow& row)
{
    row.edges.clear();
    step(id, parents, nullptr, &row);
}

LaneSnapshot LaneState::snapshot() const
{
    LaneSnapshot result;
    std::size_t referenced = 0;
    for (const LaneSlot& slot : m_lanes)
        referenced += slot.active && slot.origin != noParentSlot;
    result.referenced.reserve(referenced);
    result.held.reserve(m_activeCount - referenced);
    for (std::size_t word = 0; word < m_activeBits.size(); ++word) {
        for (std::uint64_t bits = m_activeBits[word]; bits; bits &= bits - 1) {
            std::size_t lane = word * 64 + std::size_t(std::countr_zero(bits));
            const LaneSlot& slot = m_lanes[lane];
            // Lane 5 with colour 3 packs to 43; 43 >> 3 gives back 5 and 43 & 7 gives 3. Walking
            // the bits upwards puts both lists in lane order.
            auto laneAndColour = std::uint32_t(lane) << 3 | std::uint32_t(slot.colour & 7);
            if (slot.origin != noParentSlot)
                result.referenced.push_back({slot.origin, laneAndColour});
            else
                result.held.push_back({slot.id, laneAndColour});
        }
    }
    result.laneCount = static_cast<std::uint32_t>(m_lanes.size());
    result.nextColour = m_nextColour;
    return result;
}

void LaneState::beginRestore(const LaneSnapshot& snapshot)
{
    // Only an active lane's slot means anything: the lanes active now are
    // marked inactive, the others are left as they are.
    for (std::size_t word = 0; word < m_activeBits.size(); ++word) {
        for (std::uint64_t bits = m_activeBits[word]; bits; bits &= bits - 1)
            m_lanes[word * 64 + std::size_t(std::countr_zero(bits))].active = false;
    }
    // Resized only after the old bits were used to clear the active flags, as those bits number
    // the lanes held before.
    m_lanes.resize(snapshot.laneCount);
    m_activeBits.assign((snapshot.laneCount + 63) / 64, 0);
    std::size_t slots = 64;
    // Room for every lane at half load, so that finishRestore does not grow the table: 100 lanes
    // need 202 slots and get 256. A table that is larger already keeps its size.
    while (slots < (snapshot.referenced.size() + snapshot.held.size()) * 2 + 2)
        slots *= 2;
    m_index.assign(std::max(slots, m_index.size()), none);
    m_activeColours = {};
    m_activeCount = 0;
    m_nextColour = snapshot.nextColour;
}

// Needs the ids and colours placeLane wrote, since markActive hashes the one and counts the other.
void LaneState::finishRestore(const LaneSnapshot& snapshot)
{
    for (const LaneSnapshot::ReferencedLane& lane : snapshot.referenced)
        markActive(static_cast<std::int32_t>(lane.laneAndColour >> 3));
    for (const LaneSnapshot::HeldLane& lane : snapshot.held)
        markActive(static_cast<std::int32_t>(lane.laneAndColour >> 3));
}

void LaneState::restore(const LaneSnapshot& snapshot)
{
    assert(snapshot.referenced.empty() && "a snapshot that refers to ids needs the store to restore");
    // With no referenced lanes the resolver is never called.
    restore(snapshot, [](ParentSlot) { return PartialSHA1 {}; });
}

// Origins are left out, as they do not affect the layout. Inactive lanes are compared only as
// inactive, because a restore leaves old ids and colours in them.
bool operator==(const LaneState& a, const LaneState& b)
{
    if (a.m_lanes.size() != b.m_lanes.size() || a.m_nextColour != b.m_nextColour)
        return false;
    for (std::size_t i = 0; i < a.m_lanes.size(); ++i) {
        const LaneSlot& x = a.m_lanes[i];
        const LaneSlot& y = b.m_lanes[i];
        if (x.active != y.active || (x.active && (x.id != y.id || x.colour != y.colour)))
            return false;
    }
    return true;
}

} // namespace vantor::desktop
