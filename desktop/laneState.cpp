/*
 * Assigns graph lanes and colours one commit at a time. An active lane holds the id of the commit
 * it waits for; step ends the lanes waiting for the given id and hands lanes to its parents, so
 * children must be fed before their parents or a lane would keep waiting. The active bits, colour
 * counts and expecting chains are indexes over m_lanes, kept in step by activate, deactivate and
 * setColour. A snapshot stores just the active lanes, and restore rebuilds the indexes by
 * activating them again.
 */
#include "desktop/laneState.h"

#include <algorithm>
#include <bit>

namespace vantor::desktop {

namespace {

// A row seldom has more than a few matching lanes; keep them off the heap.
class LaneList {
public:
    void push(std::int32_t lane)
    {
        // The first eight lanes stay inline and the ninth becomes m_more[0], which is why the
        // index operator subtracts inlineCount.
        if (m_size < inlineCount)
            m_inline[m_size] = lane;
        else
            m_more.push_back(lane);
        ++m_size;
    }
    std::size_t size() const { return m_size; }
    std::int32_t operator[](std::size_t i) const { return i < inlineCount ? m_inline[i] : m_more[i - inlineCount]; }

private:
    static constexpr std::size_t inlineCount = 8;
    std::int32_t m_inline[inlineCount] {};
    std::vector<std::int32_t> m_more;
    std::size_t m_size = 0;
};

} // namespace

// The map holds the head of each chain, which is the lowest lane expecting the id; m_nextExpecting
// leads on to the others.
std::int32_t LaneState::firstExpecting(const PartialSHA1& id) const
{
    auto found = m_expecting.find(id);
    return found == m_expecting.end() ? none : found->second;
}

std::int32_t LaneState::lowestFreeLane(std::int32_t except) const
{
    for (std::size_t word = 0; word < m_activeBits.size(); ++word) {
        std::uint64_t free = ~m_activeBits[word];
        if (except != none && std::size_t(except) / 64 == word)
            free &= ~(std::uint64_t(1) << (except % 64));
        if (free) {
            // The lowest set bit of the inverted word is the lowest free lane: active bits 1011
            // give lane 2. With three lanes, all active, the result is 3, which is past the end,
            // so the answer is none.
            std::size_t lane = word * 64 + std::size_t(std::countr_zero(free));
            return lane < m_lanes.size() ? static_cast<std::int32_t>(lane) : none; // bits past the last lane are free
        }
    }
    return none;
}

std::int32_t LaneState::appendLane()
{
    m_lanes.push_back(LaneSlot {});
    m_nextExpecting.push_back(none);
    // Adds a word when the lanes outgrow the bits, as at the 1st and the 65th lane.
    if (m_lanes.size() > m_activeBits.size() * 64)
        m_activeBits.push_back(0);
    return static_cast<std::int32_t>(m_lanes.size() - 1);
}

// The lane must be inactive and already have its colour, because the colour count is taken from
// the slot here. A second activation would count it twice and link it into a chain twice.
void LaneState::activate(std::int32_t lane, const PartialSHA1& id)
{
    LaneSlot& slot = m_lanes[lane];
    slot.id = id;
    slot.active = true;
    m_activeBits[lane / 64] |= std::uint64_t(1) << (lane % 64);
    ++m_activeColours[slot.colour & 7];
    ++m_activeCount;
    // Keep the lanes expecting one id in increasing order: the lowest is the node's.
    auto [head, inserted] = m_expecting.try_emplace(id, lane);
    if (inserted) {
        m_nextExpecting[lane] = none;
        return;
    }
    if (lane < head->second) {
        m_nextExpecting[lane] = head->second;
        head->second = lane;
        return;
    }
    // Walks to the last lane below the new one. Adding 5 to the chain 2, 7 stops at 2 and yields
    // 2, 5, 7.
    std::int32_t before = head->second;
    while (m_nextExpecting[before] != none && m_nextExpecting[before] < lane)
        before = m_nextExpecting[before];
    m_nextExpecting[lane] = m_nextExpecting[before];
    m_nextExpecting[before] = lane;
}

// The lane must be active, since the lookup and the chain walk rely on finding it. The slot keeps
// its id and colour afterwards; activate overwrites the id and the stale chain link.
void LaneState::deactivate(std::int32_t lane)
{
    LaneSlot& slot = m_lanes[lane];
    slot.active = false;
    m_activeBits[lane / 64] &= ~(std::uint64_t(1) << (lane % 64));
    --m_activeColours[slot.colour & 7];
    --m_activeCount;
    auto head = m_expecting.find(slot.id);
    if (head->second == lane) {
        if (m_nextExpecting[lane] == none)
            m_expecting.erase(head);
        else
            head->second = m_nextExpecting[lane];
        return;
    }
    std::int32_t before = head->second;
    while (m_nextExpecting[before] != lane)
        before = m_nextExpecting[before];
    m_nextExpecting[before] = m_nextExpecting[lane];
}

void LaneState::setColour(std::int32_t lane, std::int32_t colour)
{
    LaneSlot& slot = m_lanes[lane];
    // Only active lanes are counted, so a free lane's colour changes without touching the counts.
    if (slot.active) {
        --m_activeColours[slot.colour & 7];
        ++m_activeColours[colour & 7];
    }
    slot.colour = colour;
}

std::int32_t LaneState::pickColour(std::size_t lane)
{
    std::array<std::int32_t, 8> inUse = m_activeColours;
    if (lane < m_lanes.size() && m_lanes[lane].active)
        --inUse[m_lanes[lane].colour & 7]; // the lane being coloured does not count
    std::int32_t pick = m_nextColour;
    for (std::int32_t k = 0; k < 8; ++k) {
        // Searches round robin from m_nextColour: if that is 6 and colours 6 and 7 are in use but
        // 0 is not, it picks 0 and the next search starts at 1. With all eight in use,
        // m_nextColour itself is reused.
        std::int32_t candidate = (m_nextColour + k) % 8;
        if (inUse[candidate] == 0) {
            pick = candidate;
            break;
        }
    }
    m_nextColour = (pick + 1) % 8;
    return pick;
}

// advance and layoutRow are one algorithm; only layoutRow records edges.
void LaneState::step(const PartialSHA1& id, std::span<const PartialSHA1> parents, GraphRow* row)
{
    LaneList matches;
    // The matches are copied out first because deactivate relinks the chain being walked. They
    // come in increasing order, so matches[0] is the lowest.
    for (std::int32_t lane = firstExpecting(id); lane != none; lane = m_nextExpecting[lane])
        matches.push(lane);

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
        // Must run before the matches are deactivated, as it records the lanes as they enter the
        // row: those expecting this commit end at its node, the others pass straight through.
        for (std::size_t i = 0; i < m_lanes.size(); ++i) {
            const LaneSlot& slot = m_lanes[i];
            if (!slot.active)
                continue;
            auto lane = static_cast<std::int32_t>(i);
            if (slot.id == id)
                row->edges.push_back(GraphEdge {lane, std::nullopt, slot.colour});
            else
                row->edges.push_back(GraphEdge {lane, lane, slot.colour});
            highestLane = std::max(highestLane, lane);
        }
    }
    for (std::size_t i = 0; i < matches.size(); ++i)
        deactivate(matches[i]);

    if (!parents.empty()) {
        // The first parent continues in the node's lane, even when another lane
        // already expects it: the two lanes meet again at that commit's row.
        activate(node, parents[0]);
        if (row)
            row->edges.push_back(GraphEdge {std::nullopt, node, nodeColour});

        std::size_t nextMatch = 1; // matched lanes are offered again, each once
        for (const PartialSHA1& parent : parents.subspan(1)) {
            // A parent that some lane already expects gets no new lane; the edge just joins that
            // one. This also covers a parent listed twice.
            std::int32_t lane = firstExpecting(parent);
            if (lane == none) {
                while (lane == none && nextMatch < matches.size()) {
                    std::int32_t candidate = matches[nextMatch++];
                    if (!m_lanes[candidate].active)
                        lane = candidate;
                }
                if (lane == none)
                    lane = lowestFreeLane(node);
                if (lane == none)
                    lane = appendLane();
                // The colour is set before activation so that activate counts the new colour, not
                // the one left from the lane's former use.
                setColour(lane, pickColour(static_cast<std::size_t>(lane)));
                activate(lane, parent);
            }
            if (row)
                row->edges.push_back(GraphEdge {std::nullopt, lane, m_lanes[lane].colour});
            highestLane = std::max(highestLane, lane);
        }
    } // a root frees its lanes and continues none

    if (row) {
        row->nodeLane = node;
        // Covers lanes used above or below the node: with the node in lane 0 and a second parent
        // in lane 3, the count is 4.
        row->laneCount = highestLane + 1;
        row->colour = nodeColour;
    }
}

void LaneState::advance(const PartialSHA1& id, std::span<const PartialSHA1> parents)
{
    step(id, parents, nullptr);
}

GraphRow LaneState::layoutRow(const PartialSHA1& id, std::span<const PartialSHA1> parents)
{
    GraphRow row;
    step(id, parents, &row);
    return row;
}

LaneSnapshot LaneState::snapshot() const
{
    LaneSnapshot result;
    result.active.reserve(m_activeCount);
    for (std::size_t word = 0; word < m_activeBits.size(); ++word) {
        // Each round clears the lowest set bit, so lanes come out in increasing order.
        for (std::uint64_t bits = m_activeBits[word]; bits; bits &= bits - 1) {
            std::size_t lane = word * 64 + std::size_t(std::countr_zero(bits));
            const LaneSlot& slot = m_lanes[lane];
            // The colour takes the low three bits: lane 5 with colour 3 packs to 43, and restore
            // gets back 43 >> 3 = 5 and 43 & 7 = 3.
            result.active.push_back({slot.id, std::uint32_t(lane) << 3 | std::uint32_t(slot.colour & 7)});
        }
    }
    result.laneCount = static_cast<std::uint32_t>(m_lanes.size());
    result.nextColour = m_nextColour;
    return result;
}

void LaneState::restore(const LaneSnapshot& snapshot)
{
    m_lanes.assign(snapshot.laneCount, LaneSlot {});
    m_nextExpecting.assign(snapshot.laneCount, none);
    // Rounds up to whole words: 64 lanes need one, 65 need two.
    m_activeBits.assign((snapshot.laneCount + 63) / 64, 0);
    m_expecting.clear();
    m_activeColours = {};
    m_activeCount = 0;
    m_nextColour = snapshot.nextColour;
    for (const LaneSnapshot::ActiveLane& active : snapshot.active) {
        auto lane = static_cast<std::int32_t>(active.laneAndColour >> 3);
        // Free lanes return with default slots, which loses nothing, as step colours a free lane
        // before activating it.
        m_lanes[lane].colour = static_cast<std::int32_t>(active.laneAndColour & 7);
        activate(lane, active.id);
    }
}

bool operator==(const LaneState& a, const LaneState& b)
{
    if (a.m_lanes.size() != b.m_lanes.size() || a.m_nextColour != b.m_nextColour)
        return false;
    for (std::size_t i = 0; i < a.m_lanes.size(); ++i) {
        const LaneSlot& x = a.m_lanes[i];
        const LaneSlot& y = b.m_lanes[i];
        // What a free slot still holds is ignored, so a restored state can equal the one it was
        // taken from. The indexes follow from the lanes and need no comparison.
        if (x.active != y.active || (x.active && (x.id != y.id || x.colour != y.colour)))
            return false;
    }
    return true;
}

} // namespace vantor::desktop
