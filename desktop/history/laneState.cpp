#include "desktop/history/laneState.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace vantor::desktop {

namespace {

// Most lanes expect another commit: compare the first eight bytes before the rest.
bool sameId(const PartialSHA1& a, const PartialSHA1& b)
{
    std::uint64_t headA;
    std::uint64_t headB;
    std::memcpy(&headA, a.bytes.data(), sizeof headA);
    std::memcpy(&headB, b.bytes.data(), sizeof headB);
    return headA == headB && a == b;
}

// A row seldom has more than a few matching lanes; keep them off the heap.
class LaneList {
public:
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
    bool contains(std::int32_t lane) const
    {
        for (std::size_t i = 0; i < m_size; ++i) {
            if ((*this)[i] == lane)
                return true;
        }
        return false;
    }

private:
    static constexpr std::size_t inlineCount = 8;
    std::int32_t m_inline[inlineCount] {};
    std::vector<std::int32_t> m_more;
    std::size_t m_size = 0;
};

struct StepResult {
    std::int32_t node = 0;
    std::int32_t colour = 0;
    std::int32_t highestLane = 0; // of the node and every edge
};

// advance and layoutRow are one algorithm; only layoutRow records edges.
StepResult step(LaneState& state, const PartialSHA1& id, std::span<const PartialSHA1> parents, GraphRow* row)
{
    std::vector<LaneSlot>& lanes = state.lanes;
    LaneList matches;
    for (std::size_t i = 0; i < lanes.size(); ++i) {
        if (lanes[i].active && sameId(lanes[i].id, id))
            matches.push(static_cast<std::int32_t>(i));
    }

    std::int32_t node;
    std::int32_t nodeColour;
    if (matches.size() > 0) {
        node = matches[0];
        nodeColour = lanes[node].colour;
    } else {
        // A commit no lane expects: a branch tip takes the lowest free lane.
        auto freeLane = std::find_if(lanes.begin(), lanes.end(), [](const LaneSlot& lane) { return !lane.active; });
        if (freeLane == lanes.end()) {
            lanes.push_back(LaneSlot {});
            freeLane = lanes.end() - 1;
        }
        node = static_cast<std::int32_t>(freeLane - lanes.begin());
        nodeColour = state.pickColour(static_cast<std::size_t>(node));
        lanes[node].colour = nodeColour;
    }

    std::int32_t highestLane = node;
    if (row) {
        for (std::size_t i = 0; i < lanes.size(); ++i) {
            auto lane = static_cast<std::int32_t>(i);
            if (matches.contains(lane))
                row->edges.push_back(GraphEdge {lane, std::nullopt, lanes[i].colour});
            else if (lanes[i].active)
                row->edges.push_back(GraphEdge {lane, lane, lanes[i].colour});
            else
                continue;
            highestLane = std::max(highestLane, lane);
        }
    }
    for (std::size_t i = 0; i < matches.size(); ++i)
        lanes[matches[i]].active = false;

    if (parents.empty())
        return {node, nodeColour, highestLane}; // a root frees its lanes and continues none

    // The first parent continues in the node's lane, even when another lane
    // already expects it: the two lanes meet again at that commit's row.
    lanes[node].id = parents[0];
    lanes[node].active = true;
    if (row)
        row->edges.push_back(GraphEdge {std::nullopt, node, nodeColour});

    std::size_t nextMatch = 1; // matched lanes are offered again, each once
    for (const PartialSHA1& parent : parents.subspan(1)) {
        auto expecting = std::find_if(lanes.begin(), lanes.end(),
                                      [&](const LaneSlot& lane) { return lane.active && sameId(lane.id, parent); });
        std::int32_t lane;
        if (expecting != lanes.end()) {
            lane = static_cast<std::int32_t>(expecting - lanes.begin());
        } else {
            std::optional<std::int32_t> chosen;
            while (!chosen && nextMatch < matches.size()) {
                std::int32_t candidate = matches[nextMatch++];
                if (!lanes[candidate].active)
                    chosen = candidate;
            }
            if (!chosen) {
                for (std::size_t i = 0; i < lanes.size(); ++i) {
                    if (!lanes[i].active && static_cast<std::int32_t>(i) != node) {
                        chosen = static_cast<std::int32_t>(i);
                        break;
                    }
                }
            }
            if (!chosen) {
                lanes.push_back(LaneSlot {});
                chosen = static_cast<std::int32_t>(lanes.size() - 1);
            }
            lane = *chosen;
            lanes[lane].id = parent;
            lanes[lane].active = true;
            lanes[lane].colour = state.pickColour(static_cast<std::size_t>(lane));
        }
        if (row)
            row->edges.push_back(GraphEdge {std::nullopt, lane, lanes[lane].colour});
        highestLane = std::max(highestLane, lane);
    }
    return {node, nodeColour, highestLane};
}

} // namespace

std::int32_t LaneState::pickColour(std::size_t lane)
{
    unsigned used = 0;
    for (std::size_t i = 0; i < lanes.size(); ++i) {
        if (lanes[i].active && i != lane)
            used |= 1u << (static_cast<unsigned>(lanes[i].colour) & 7u);
    }
    std::int32_t pick = nextColour;
    for (std::int32_t k = 0; k < 8; ++k) {
        std::int32_t candidate = (nextColour + k) % 8;
        if (!(used & (1u << candidate))) {
            pick = candidate;
            break;
        }
    }
    nextColour = (pick + 1) % 8;
    return pick;
}

void LaneState::advance(const PartialSHA1& id, std::span<const PartialSHA1> parents)
{
    step(*this, id, parents, nullptr);
}

GraphRow LaneState::layoutRow(const PartialSHA1& id, std::span<const PartialSHA1> parents)
{
    GraphRow row;
    StepResult result = step(*this, id, parents, &row);
    row.nodeLane = result.node;
    row.laneCount = result.highestLane + 1;
    row.colour = result.colour;
    return row;
}

} // namespace vantor::desktop
