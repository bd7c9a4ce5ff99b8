/*
 * Each round gives every histogram colour to its nearest live entry, moves the entries that won
 * colours to their means, then lets reseed place the empty ones. The palette and its live flags
 * carry over between rounds, as does each colour's owner, which shows when the assignment has
 * settled. The reseeding comes last because it needs the costs and cluster weights of the same
 * round. The loop ends when no colour changes owner and no entry is reseeded, or at
 * kMaxRefinements.
 */
#include "tools/picture/palette_refiner.h"

#include <algorithm>
#include <cstdint>
#include <set>

#include "tools/picture/dac_grid.h"
#include "tools/picture/nearest_colour.h"

namespace picture {

namespace {

struct Cluster {
  double weight = 0, r = 0, g = 0, b = 0;
};

// Moves the empty entries to the colours that cost most where they are now
// (count x squared distance), skipping colours some entry already holds on
// the grid. Returns whether any entry moved.
bool reseed(const std::vector<ColourCount>& histogram, const std::vector<double>& cost,
            const std::vector<Cluster>& clusters, std::vector<Rgb>& palette,
            std::vector<bool>& live) {
  if (std::all_of(clusters.begin(), clusters.end(), [](const Cluster& c) { return c.weight > 0; }))
    return false;
  std::vector<std::size_t> order(histogram.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Stable, so colours of equal cost keep their histogram order and the result does not depend on
  // the library's sort.
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return cost[a] > cost[b]; });
  std::set<std::uint32_t> held;
  for (std::size_t k = 0; k < palette.size(); ++k)
    if (clusters[k].weight > 0) held.insert(colour_key(palette[k]));
  bool moved = false;
  std::size_t next = 0;
  for (std::size_t k = 0; k < palette.size(); ++k) {
    if (clusters[k].weight > 0) continue;
    // The position in order is shared by all empty entries, so no colour is tried twice. A cost of
    // 0 ends the search, as such colours are already matched exactly; entries still empty then
    // stay not live.
    while (next < order.size() && cost[order[next]] > 0) {
      const Rgb& c = histogram[order[next++]].colour;
      Rgb on_grid = nearest_dac_colour(c.r, c.g, c.b);
      // Different colours can snap to one grid colour; the failed insert passes over the second,
      // which would otherwise make a duplicate entry.
      if (held.insert(colour_key(on_grid)).second) {
        palette[k] = on_grid;
        live[k] = true;
        moved = true;
        break;
      }
    }
  }
  return moved;
}

}  // namespace

std::vector<Rgb> refine_palette(const std::vector<ColourCount>& histogram,
                                const std::vector<MeanColour>& start, int size) {
  std::vector<Rgb> palette(static_cast<std::size_t>(size));
  // Entries not yet placed take no colours.
  std::vector<bool> live(palette.size(), false);
  for (std::size_t k = 0; k < start.size() && k < palette.size(); ++k) {
    palette[k] = nearest_dac_colour(start[k].r, start[k].g, start[k].b);
    live[k] = true;
  }
  // No entry has index -1, so the first round counts every colour as changed.
  std::vector<int> owner(histogram.size(), -1);
  std::vector<double> cost(histogram.size());
  for (int round = 0; round < kMaxRefinements; ++round) {
    // Only live entries are searched, so a match's index counts those alone and entry_of turns it
    // back into a palette index: with entries 0 and 2 live, match 1 is entry 2. A histogram with
    // colours needs at least one live entry here.
    std::vector<Rgb> candidates;
    std::vector<int> entry_of;
    for (std::size_t k = 0; k < palette.size(); ++k)
      if (live[k]) candidates.push_back(palette[k]), entry_of.push_back(static_cast<int>(k));
    NearestColour nearest(candidates);
    bool changed = false;
    std::vector<Cluster> clusters(palette.size());
    for (std::size_t i = 0; i < histogram.size(); ++i) {
      const ColourCount& c = histogram[i];
      NearestColour::Match m = nearest.find(c.colour.r, c.colour.g, c.colour.b);
      int k = entry_of[static_cast<std::size_t>(m.index)];
      changed |= owner[i] != k;
      owner[i] = k;
      cost[i] = c.count * m.distance;
      Cluster& cl = clusters[static_cast<std::size_t>(k)];
      cl.weight += c.count;
      cl.r += static_cast<double>(c.count) * c.colour.r;
      cl.g += static_cast<double>(c.count) * c.colour.g;
      cl.b += static_cast<double>(c.count) * c.colour.b;
    }
    for (std::size_t k = 0; k < palette.size(); ++k) {
      const Cluster& cl = clusters[k];
      if (cl.weight > 0) palette[k] = nearest_dac_colour(cl.r / cl.weight, cl.g / cl.weight, cl.b / cl.weight);
      live[k] = cl.weight > 0;
    }
    bool moved = reseed(histogram, cost, clusters, palette, live);
    // A reseeded entry has no colours until the next round assigns them, so a move alone is reason
    // to go on.
    if (!changed && !moved) break;
  }
  std::vector<Rgb> used;
  for (std::size_t k = 0; k < palette.size(); ++k)
    if (live[k]) used.push_back(palette[k]);
  return used;
}

}  // namespace picture
