/*
 * Judges how firmly a group of words holds together by rhyme. rhymeLinkBetween grades one pair,
 * and rhymeGroupHold searches from the first member at the Full, Slant and Repeat levels in turn.
 * One GroupLinks cache serves all three passes, so no pair is graded twice.
 */
#include "poetry/rhyme_groups.h"

#include <algorithm>
#include <string>

#include "poetry/rhyme.h"

namespace kovani::server::poetry {

namespace {

// The word a rhyme falls on: the last part of a hyphenated word, without apostrophes.
std::string rhymingPart(const std::string& spelling) {
  // With no hyphen, find_last_of gives npos and npos + 1 wraps to 0, so the whole spelling is
  // kept.
  std::string part = spelling.substr(spelling.find_last_of('-') + 1);
  part.erase(std::remove(part.begin(), part.end(), '\''), part.end());
  return part;
}

// The links between the members of a group, each worked out when first asked for.
class GroupLinks {
 public:
  explicit GroupLinks(const std::vector<const WordReading*>& members)
      : members_(members), links_(members.size() * members.size(), kUnknown) {}

  size_t size() const { return members_.size(); }

  RhymeLink between(size_t i, size_t j) {
    // Pairs (i, j) and (j, i) share one slot; -1 marks an ungraded pair, since every RhymeLink
    // value is zero or more.
    signed char& link = links_[std::min(i, j) * members_.size() + std::max(i, j)];
    if (link == kUnknown)
      link = static_cast<signed char>(rhymeLinkBetween(members_[i], members_[j]));
    return static_cast<RhymeLink>(link);
  }

 private:
  static constexpr signed char kUnknown = -1;
  // Held by reference, so the vector passed in must outlive this object.
  const std::vector<const WordReading*>& members_;
  std::vector<signed char> links_;
};

// The members reached from member 0 through links at least `level`.
std::vector<bool> reachedFromFirst(GroupLinks& links, RhymeLink level) {
  std::vector<bool> reached(links.size(), false);
  if (links.size() == 0) return reached;
  std::vector<size_t> queue = {0};
  reached[0] = true;
  while (!queue.empty()) {
    const size_t at = queue.back();
    queue.pop_back();
    for (size_t next = 0; next < links.size(); ++next) {
      // Checking reached first means an already joined member costs no comparison.
      if (reached[next] || links.between(at, next) < level) continue;
      reached[next] = true;
      queue.push_back(next);
    }
  }
  return reached;
}

}  // namespace

RhymeLink rhymeLinkBetween(const WordReading* a, const WordReading* b) {
  if (!a || !b) return RhymeLink::None;
  switch (rhymeBetween(*a, *b)) {
    case RhymeMatch::Perfect:
    case RhymeMatch::Unstressed:
      return RhymeLink::Full;
    case RhymeMatch::Assonance:
    case RhymeMatch::Consonance:
      return RhymeLink::Slant;
    case RhymeMatch::None:
      break;
  }
  const std::string part = rhymingPart(a->spelling);
  // The same word, which rhymeBetween calls None, lands here as Repeat; an empty part never
  // repeats.
  return !part.empty() && part == rhymingPart(b->spelling) ? RhymeLink::Repeat : RhymeLink::None;
}

RhymeGroupHold rhymeGroupHold(const std::vector<const WordReading*>& members) {
  GroupLinks links(members);
  RhymeGroupHold hold;
  // Each weaker level keeps every link the stronger one accepted. For example, if 0–1 is Full and
  // 2 is only Slant with 1, the Full pass leaves apart 2 and joined 2, and the Slant pass reaches
  // all three.
  for (RhymeLink level : {RhymeLink::Full, RhymeLink::Slant, RhymeLink::Repeat}) {
    const std::vector<bool> reached = reachedFromFirst(links, level);
    const auto apart =
        static_cast<size_t>(std::find(reached.begin(), reached.end(), false) - reached.begin());
    hold.joined = static_cast<size_t>(std::count(reached.begin(), reached.end(), true));
    if (apart == members.size()) {
      hold.link = level;
      return hold;
    }
    hold.apart = apart;
  }
  hold.link = RhymeLink::None;
  return hold;
}

}  // namespace kovani::server::poetry
