/*
 * Turns a table of pairwise games into win records, a fitted home advantage and match-up
 * predictions. The home advantage is fitted first, from the table alone, so that the arcs can be
 * built with it already subtracted; the solved flow then gives the potentials used as ratings and
 * the noise around them. The fit and the prediction basis therefore have to be taken while the
 * table still holds its rows. Rows of weight 0 are skipped throughout, which keeps the remaining
 * rows in step with the flow's arcs by index.
 */
#include "analyses/ratings.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "flow/Flow.h"
#include "flow/FlowPredictions.h"
#include "flow/Uncertainty.h"
#include "text/Failure.h"

namespace {

[[noreturn]] void refuse(const std::string& reason) {
    throw Failure("korvan: error: " + reason + "\n", Channel::err).because(reason);
}

// The arcs of the hierarchy leave out the same rows; a different test here would shift the basis
// against the flow's arcs.
bool fitted(const PairsTable& table, std::size_t r) { return table.weight(r) > 0; }

// The potentials of the home signs: every fitted row an arc valued s_i, with its weight.
std::vector<double> homeSignPotentials(const PairsTable& table) {
    Arcs arcs;
    arcs.reserve(table.rows.size());
    for (std::size_t r = 0; r < table.rows.size(); ++r) {
        if (!fitted(table, r)) continue;
        // Tail second, head first, as in the table's own arcs, so that the potential of first less
        // that of second approximates the row's sign.
        arcs.push(table.rows[r].second, table.rows[r].first, table.home[r], table.weight(r));
    }
    // The signs' response enters the home advantage through sums over the rows: a relative
    // residual of 1e-10, the solves' silent acceptance, leaves it exact to about as many digits.
    SparseSolveOptions options;
    options.tolerance = acceptedResidual;
    return arcPotentials(static_cast<int>(table.items.size()), arcs, options);
}

// Beyond this many degrees of freedom Student's t law is taken as the normal law: their
// distribution functions differ by less than 1e-5 there, and the normal one costs a
// hundredth of the time (a large table's predictions evaluate it hundreds of thousands of times).
constexpr long kNormalDof = 100000;

// P(T <= v) for Student's t at dof degrees of freedom.
double cdf(double v, long dof) {
    if (dof > kNormalDof) return 0.5 * std::erfc(-v / std::sqrt(2.0));
    return studentCdf(v, dof);
}

// The share of the rows whose margin the model puts within (-delta, delta).
double drawShare(double delta, const std::vector<std::pair<double, double>>& rows, const std::vector<long>& dof) {
    double sum = 0;
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const auto [mean, sigma] = rows[k];
        // The margin is mean + sigma * T, so its chance of lying inside the band is a difference
        // of two distribution values. With mean 0, sigma 1, delta 1 and a large dof that is about
        // 0.68.
        sum += cdf((delta - mean) / sigma, dof[k]) - cdf((-delta - mean) / sigma, dof[k]);
    }
    return rows.empty() ? 0 : sum / static_cast<double>(rows.size());
}

// The draw band's half-width (see ratings.h), by bisection on at most kBandSample rows spread
// evenly over the table.
constexpr std::size_t kBandSample = 4000;

double drawBand(const Flow& flow, const std::vector<ComponentNoise>& noise, const PredictionBasis& basis, double home) {
    const Arcs& arcs = flow.arcs();
    if (basis.draws == 0 || arcs.empty()) return 0;
    const std::vector<int> of = componentOfVertex(flow);
    const std::vector<double>& x = flow.potentials();
    // 12,000 arcs give step 3 and 4,000 rows looked at; below 8,000 arcs the step is 1.
    const std::size_t step = std::max<std::size_t>(1, arcs.size() / kBandSample);
    std::vector<std::pair<double, double>> rows;
    std::vector<long> dof;
    double reach = 0;
    for (std::size_t e = 0; e < arcs.size(); e += step) {
        const auto t = static_cast<std::size_t>(arcs.tails[e]);
        const int c = of[t];
        // Components are numbered from 1, with 0 for a vertex in none, hence the shift by one into
        // the noise list.
        if (c == 0 || !noise[static_cast<std::size_t>(c - 1)].estimable()) continue;
        const ComponentNoise& n = noise[static_cast<std::size_t>(c - 1)];
        // A perfectly fitted component has no spread, and drawShare would divide by zero.
        if (!(n.sigma > 0)) continue;
        const double s = basis.home.empty() ? 0 : basis.home[e];
        // The arcs were valued less the home advantage, so it is added back to get the expected
        // margin as played. Reading the sign at e relies on one arc per fitted row, in row order;
        // merged rows would break that.
        const double mean = x[static_cast<std::size_t>(arcs.heads[e])] - x[t] + home * s;
        rows.emplace_back(mean, n.sigma);
        dof.push_back(n.dof);
        // Fifty sigmas beyond the farthest mean, nearly the whole of a row's distribution lies
        // inside the band, so this serves as the upper end of the search.
        reach = std::max(reach, std::fabs(mean) + 50 * n.sigma);
    }
    // The observed share of draws, which the modelled share has to match: 30 draws in 200 arcs
    // give 0.15.
    const double target = static_cast<double>(basis.draws) / static_cast<double>(arcs.size());
    if (rows.empty()) return 0;
    double low = 0;
    double high = reach;
    for (int i = 0; i < 60; ++i) {
        const double middle = (low + high) / 2;
        (drawShare(middle, rows, dof) < target ? low : high) = middle;
    }
    return (low + high) / 2;
}

[[noreturn]] void apart(const std::string& file, const MatchUp& m, const std::vector<std::string>& items) {
    const std::string reason = "items \"" + items[static_cast<std::size_t>(m.first)] + "\" and \"" +
                               items[static_cast<std::size_t>(m.second)] +
                               "\" are not joined by the table's games: no rating compares them";
    Failure failure("korvan: " + file + ":" + std::to_string(m.line) + ": error: " + reason + "\n", Channel::err);
    failure.because(reason).locate(file, m.line, "");
    throw failure;
}

}  // namespace

// Counts by the sign of the intensity as written, before any home advantage is taken off. A row
// counts as one whole game whatever its positive weight, so a decayed game of weight 0.5 still
// adds 1.
std::vector<ItemRecord> itemRecords(const PairsTable& table) {
    std::vector<ItemRecord> records(table.items.size());
    for (std::size_t r = 0; r < table.rows.size(); ++r) {
        if (!fitted(table, r)) continue;
        const PairsTable::Row& row = table.rows[r];
        ItemRecord& first = records[static_cast<std::size_t>(row.first)];
        ItemRecord& second = records[static_cast<std::size_t>(row.second)];
        ++first.games;
        ++second.games;
        if (row.intensity > 0) {
            ++first.wins;
            ++second.losses;
        } else if (row.intensity < 0) {
            ++first.losses;
            ++second.wins;
        } else {
            ++first.draws;
            ++second.draws;
        }
    }
    return records;
}

// Least squares for ratings and home advantage together, without solving for the intensities: the
// signs are fitted by ratings first, and what is left of them, s - d, is set against the
// intensities. Two games of A against B, 3 at A's home and 1 at B's, have signs 1 and -1 and d =
// 0; the numerator is 3 - 1 = 2, the information 2 and the advantage 1, leaving A ahead by 2.
// Needs the home column filled.
HomeFit fitHomeAdvantage(const PairsTable& table) {
    HomeFit fit;
    for (std::size_t r = 0; r < table.rows.size(); ++r) {
        if (fitted(table, r) && table.home[r] != 0) ++fit.games;
    }
    if (fit.games == 0) refuse("the column 'home' names no home side: leave it out for games on neutral ground");
    fit.response = homeSignPotentials(table);
    double numerator = 0;
    double largest = 0;
    for (std::size_t r = 0; r < table.rows.size(); ++r) {
        if (!fitted(table, r)) continue;
        const PairsTable::Row& row = table.rows[r];
        const double s = table.home[r];
        const double d = fit.response[static_cast<std::size_t>(row.first)] - fit.response[static_cast<std::size_t>(row.second)];
        const double w = table.weight(r);
        numerator += w * row.intensity * (s - d);
        fit.information += w * s * (s - d);
        largest = std::max(largest, w * s * s);
    }
    // Where ratings alone reproduce the signs, as with a single game between two items, s - d
    // vanishes and the division below would have nothing to rest on. The bound scales with the
    // largest term, so multiplying the weights by a constant does not change the verdict; the
    // negated form also refuses a NaN.
    if (!(fit.information > 1e-12 * largest * static_cast<double>(fit.games))) {
        refuse("these games do not tell the home advantage apart from the ratings: it needs games the ratings "
               "alone cannot fit, such as a pair of items met at both homes");
    }
    fit.value = numerator / fit.information;
    return fit;
}

// Pools the residuals of the components into one noise estimate, since they share a single home
// advantage. The flow must be the one solved with that advantage subtracted.
HomeAdvantage homeAdvantage(const HomeFit& fit, const Flow& flow) {
    HomeAdvantage home;
    home.value = fit.value;
    home.games = fit.games;
    double ssr = 0;
    long dof = -1;  // the home advantage itself
    for (const ComponentNoise& n : componentNoise(flow, 0)) {
        if (n.dof <= 0) continue;
        // Sigma squared times dof recovers the component's residual sum of squares. Components
        // with 5 and 3 degrees of freedom pool to 7, one being spent on the advantage.
        ssr += n.sigma * n.sigma * static_cast<double>(n.dof);
        dof += n.dof;
    }
    home.dof = std::max(0L, dof);
    if (dof > 0) home.se = std::sqrt(ssr / static_cast<double>(dof) / fit.information);
    return home;
}

PredictionBasis predictionBasis(const PairsTable& table) {
    PredictionBasis basis;
    for (std::size_t r = 0; r < table.rows.size(); ++r) {
        if (!fitted(table, r)) continue;
        if (!table.home.empty()) basis.home.push_back(table.home[r]);
        if (table.rows[r].intensity == 0) ++basis.draws;
    }
    return basis;
}

void predictMatchUps(const Flow& flow, const std::vector<std::string>& items, const std::vector<MatchUp>& matchUps,
                     const std::optional<HomeFit>& home, const PredictionBasis& basis, const std::string& file,
                     TableRatings& ratings) {
    const std::vector<ComponentNoise> noise = componentNoise(flow, home ? 1 : 0);
    const double h = home ? home->value : 0;
    ratings.predicted = true;
    ratings.drawBand = drawBand(flow, noise, basis, h);
    std::vector<std::pair<int, int>> pairs;
    pairs.reserve(matchUps.size());
    for (const MatchUp& m : matchUps) pairs.emplace_back(m.first, m.second);
    const std::vector<PairSpread> spreads = pairSpreads(flow, pairs);
    const std::vector<double>& x = flow.potentials();
    ratings.predictions.reserve(matchUps.size());
    for (std::size_t k = 0; k < matchUps.size(); ++k) {
        const MatchUp& m = matchUps[k];
        const PairSpread& spread = spreads[k];
        // Potentials of separate components have no common zero, so their difference would mean
        // nothing; component 0 would also index before the start of the noise list.
        if (spread.component == 0) apart(file, m, items);
        const auto a = static_cast<std::size_t>(m.first);
        const auto b = static_cast<std::size_t>(m.second);
        Prediction p;
        p.line = m.line;
        p.first = items[a];
        p.second = items[b];
        p.home = m.home;
        // The sign of m.home turns the advantage: ratings 2 apart and an advantage of 1 give 3 for
        // home 1, 1 for home -1 and 2 for home 0.
        p.margin = x[a] - x[b] + h * m.home;
        p.exact = spread.exact;
        const ComponentNoise& n = noise[static_cast<std::size_t>(spread.component - 1)];
        p.dof = n.dof;
        if (n.estimable()) {
            // Variance of a new game in units of sigma squared: 1 for the game's own noise, plus
            // the uncertainty of the rating difference.
            double factor = 1 + spread.resistance;
            if (home) {
                // The part of this game's sign that the ratings do not already absorb carries the
                // advantage's own uncertainty. With resistance 0.5, lean 1 and information 2 the
                // factor is 1 + 0.5 + 0.5 = 2.
                const double lean = m.home - (home->response[a] - home->response[b]);
                factor += lean * lean / home->information;
            }
            const double se = n.sigma * std::sqrt(factor);
            p.se = se;
            if (se > 0) {
                const double band = ratings.drawBand;
                // A win for first means a margin above the band, so the draw's share is not
                // counted in it. With band 0 and margin 0 this is 0.5.
                p.pFirst = 1 - cdf((band - p.margin) / se, n.dof);
                if (band > 0) p.pDraw = cdf((band - p.margin) / se, n.dof) - cdf((-band - p.margin) / se, n.dof);
            }
        }
        ratings.predictions.push_back(std::move(p));
    }
}
