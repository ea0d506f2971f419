#pragma once
// The order the posting by difference works in: rows ordered by date then ID, a place
// being one row's (date, ID). Shared by the ledger rows, the bank movements and the state
// revenue rows.

#include <algorithm>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

// The place condition "after (date, id)" in the ledger's own order, written so that the
// index on the date can serve the range: binds date, date, id. Conditions on ID (and on a
// movement's RESERV) are written ID+0 so that the engine does not also gather the key
// index over most of the table for them.
inline constexpr const char *kAfterPlaceSql = "BILLDATE>=? AND (BILLDATE>? OR ID+0>?)";
inline constexpr const char *kBeforePlaceSql = "BILLDATE<=? AND (BILLDATE<? OR ID+0<?)";

// Where the running balances of one activity or account start to move: the rows after
// a place move by the sum of the amounts marked at it and at every place before it. An
// operation marks each written row's old place with minus its old effect and its new
// place with its new effect; shift(from, to, by) is called once for each stretch between
// two neighbouring places (the last one open-ended) that moves at all, so every row of the
// range is written at most once. The rows at the marked places are the written rows
// themselves, placed afterwards.
template <class Place, class Delta, class Shift>
void shiftStretches(std::vector<std::pair<const Place *, Delta>> marks, Shift shift)
{
    std::sort(marks.begin(), marks.end(), [](const auto &a, const auto &b) {
        return std::tie(a.first->billDate, a.first->id) < std::tie(b.first->billDate, b.first->id);
    });
    Delta sum{};
    for (size_t i = 0; i < marks.size(); ++i) {
        sum += marks[i].second;
        const Place *next = i + 1 < marks.size() ? marks[i + 1].first : nullptr;
        if (next && next->billDate == marks[i].first->billDate && next->id == marks[i].first->id)
            continue;
        if (!(sum == Delta()))
            shift(*marks[i].first, next, sum);
    }
}

// One row's state before and after an operation.
template <class Place>
struct Change {
    Place was;
    Place now;
};

template <class Place, class Read>
std::vector<Change<Place>> readChanges(const std::vector<Place> &before, const std::vector<int> &ids, Read read)
{
    std::vector<Change<Place>> changes;
    std::set<int> seen;
    auto add = [&](const Place &was, int id) {
        if (id <= 0 || !seen.insert(id).second)
            return;
        Change<Place> c{was, read(id)};
        c.was.id = id;
        if (c.was.exists || c.now.exists)
            changes.push_back(c);
    };
    for (const Place &b : before)
        if (b.exists)
            add(b, b.id);
    for (int id : ids)
        add(Place(), id);
    return changes;
}
