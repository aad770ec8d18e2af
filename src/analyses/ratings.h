// Ratings: what a table of comparisons adds to its solve, read as sports ratings. Each item's
// games and record; the home advantage, fitted jointly with the ratings; and predictions of
// match-ups with their uncertainty. The ratings are the potentials of the table's level flow
// (analyses/pairs), fitted over the rows as observations (-a undef).
//
// The home advantage h: a row's intensity v_i is modelled as x_first - x_second + h s_i
// (s_i = +1 with the first item at home, -1 with the second, 0 on neutral ground), fitted by
// weighted least squares with the ratings x. With y = L^+ B^T W s (one Laplace solve, the
// flow of the home signs) and d_i = y_first - y_second, the normal equations give
//   h = sum w_i v_i (s_i - d_i) / I,   I = sum w_i s_i (s_i - d_i),
// and the ratings are the potentials of the intensities less h s_i. Var(h) = sigma^2 / I.
#pragma once

#include <optional>
#include <vector>

#include "hierarchy/RunResult.h"
#include "input/PairsCsv.h"

class Flow;

// Every item's games (rows of weight > 0) and record, by item.
std::vector<ItemRecord> itemRecords(const PairsTable& table);

// The home advantage's fit: its value, its information I, and the response y by item.
struct HomeFit {
    double value = 0;
    double information = 0;
    std::vector<double> response;
    std::size_t games = 0;
};

// Fits the home advantage of a table with a home column, without criteria and with every row
// one observation. Fails (Failure, "korvan: error: ...") when no row names a home side, or
// when the home signs are fully explained by the ratings (I = 0: the advantage is not
// identified).
HomeFit fitHomeAdvantage(const PairsTable& table);

// The home advantage with its standard error, from the solved level flow of the intensities
// less h s_i: sigma^2 pooled over the flow's components, rows less every fitted parameter.
HomeAdvantage homeAdvantage(const HomeFit& fit, const Flow& flow);

// What the predictions need of the table beyond the solved flow, kept when its rows are
// released: the home signs and the count of draws, by fitted row (rows of weight > 0).
struct PredictionBasis {
    std::vector<std::int8_t> home;   // by fitted row; empty without a home column
    std::size_t draws = 0;           // rows of intensity 0
};
PredictionBasis predictionBasis(const PairsTable& table);

// The match-ups' predictions from the solved flow of the items (vertex = item index), with
// the home fit where the table has one. The draw band (TableRatings::drawBand) is the
// half-width delta such that the rows' predicted chances of |margin| < delta sum to the
// table's draws (each row's margin its fitted one, its noise the residual law); 0 without
// draws. P(first wins) = P(margin > delta), P(draw) = P(|margin| <= delta), by Student's t at
// the component's degrees of freedom (the normal law beyond 100,000). A match-up of items in different components fails
// (Failure) naming its line.
void predictMatchUps(const Flow& flow, const std::vector<std::string>& items, const std::vector<MatchUp>& matchUps,
                     const std::optional<HomeFit>& home, const PredictionBasis& basis, const std::string& file,
                     TableRatings& ratings);
