// The result of a run, as data: what every analysis computed, level by level and component
// by component, with the messages in the order they occurred. The analyses fill it as they
// go, so that a run that fails keeps what it reached; the renderers (src/report) print it.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "flow/FlowResult.h"
#include "hierarchy/ExplainResult.h"
#include "hierarchy/SensitivityResult.h"
#include "hierarchy/NodeTree.h"

// One level of a top-down solution.
struct LevelResult {
    int level = 0;                             // level number, from 1
    std::string name;                          // level name
    std::optional<FlowResult> flow;            // absent when solving the level failed
};

// One alternative of the last level under the propagated noise of every level.
struct PropagatedWeight {
    std::string vertex;                        // the alternative's vertex (position)
    int component = 0;                         // its component in the last level, from 1
    double low = 0;                            // the weight's interval: its draws' quantiles
    double high = 0;
    double pFirst = 0;                         // share of the draws in which it ranks first
};

// --uncertainty through the hierarchy: seeded draws of every level's judgement noise.
struct PropagatedUncertainty {
    int draws = 0;
    std::uint64_t seed = 0;
    double level = 95;                         // confidence in percent
    std::vector<int> quietLevels;              // levels drawn without noise (no degree of freedom)
    std::vector<std::string> quietMembers;     // a group's members drawn without any noise
    std::vector<PropagatedWeight> weights;     // the last level's alternatives, by vertex
};

// The top-down solution of one hierarchy (the whole, or a restriction).
struct TopDownResult {
    std::string root;                          // the restriction's root position ("" for none)
    // The first level's normalised weights by position, and the flow norms by parent
    // position; absent until the first level's weights are final.
    std::optional<std::map<std::string, double>> initialWeights;
    std::map<std::string, double> flowNorms;
    std::vector<LevelResult> levels;           // levels below the first, top first
    std::optional<PropagatedUncertainty> propagated;  // with --uncertainty (absent for a single level above 2,000 vertices)
    std::optional<ExplainResult> explain;      // with --explain, once every level is solved
};

// Aggregation by criteria: the criteria's joined flow on the alternatives.
struct CriteriaResult {
    std::map<std::string, double> criteriaWeights;  // criterion position -> normalised weight
    std::map<std::string, double> flowNorms;        // parent position -> flow norm
    std::optional<FlowResult> joined;               // the joined flow, solved
    std::map<std::string, std::string> names;       // alternative position -> name
    // With --diagnose: each criterion's restricted solve, level by level.
    std::map<std::string, std::vector<LevelResult>> criterionLevels;
};

// One solution of a dual hierarchy.
struct DualStep {
    std::map<std::string, double> weights;          // last-level weights by name
    double distance = 0;                            // from the weights it was solved with
};

struct DualResult {
    std::vector<DualStep> steps;
    bool converged = false;                         // the last step is the fixed point
    std::vector<LevelResult> levels;                // every level of the last step
};

// How far one member's judgements on the alternatives are from the group's result.
struct MemberAgreement {
    std::string member;
    double angle = 0;                               // degrees, member values vs group differences
    double index = 0;                               // the member's own index (last level, component 1)
};

// A group of decision makers.
struct GroupResult {
    bool loaded = false;                            // group.info read
    std::string gtype;
    std::string method;
    std::vector<std::string> messages;              // warnings while aggregating, in order
    std::vector<std::map<std::string, double>> memberWeights;  // normalised, per aggregation
    std::map<std::string, double> initialWeights;   // member weights as read
    std::map<std::string, FlowResult> members;      // member -> its own last-level result
    std::optional<FlowResult> joined;               // the group's result
    int fixedPointStep = -1;                        // iterate: the step that settled
    double fixedPointDistance = 0;
    std::string groupMethod;                        // aggregation of the members' flows
    double base = 0;                                // base the group flow is solved with
    std::vector<std::string> warnings;              // for standard error, in order
    std::vector<std::string> memberMethods;         // "member:method", in order
    std::vector<MemberAgreement> agreement;         // with --diagnose: farthest from the group first
    // With --uncertainty: the group's result under every member's drawn noise (absent where
    // it cannot be drawn: an average, a component above 2,000 vertices).
    std::optional<PropagatedUncertainty> propagated;
};

// One item of a table of comparisons: its games (rows of weight > 0) and its record by the
// sign of their intensity, from its own side (a positive intensity is a win of `first`).
struct ItemRecord {
    std::size_t games = 0;
    std::size_t wins = 0;
    std::size_t draws = 0;
    std::size_t losses = 0;
};

// The home advantage of a table with a `home` column: the margin a side gains at home, fitted
// with the ratings (which are then neutral-ground ratings), and its standard error.
struct HomeAdvantage {
    double value = 0;
    double se = 0;                  // meaningless when dof is 0
    long dof = 0;                   // rows less fitted parameters, over the whole table
    std::size_t games = 0;          // rows played at someone's home
};

// One match-up of --predict: its expected margin for `first`, the standard error of one new
// game's margin (the fit's and the game's own noise), and the probabilities of its outcomes.
struct Prediction {
    std::size_t line = 0;           // its line in the match-up file
    std::string first;
    std::string second;
    int home = 0;                   // +1 first at home, -1 second, 0 neutral
    double margin = 0;
    std::optional<double> se;       // absent where the component has no noise estimate
    std::optional<double> pFirst;   // P(first wins): beyond the draw band, by the t law
    std::optional<double> pDraw;    // P(a draw): within the band (tables with draws only)
    bool exact = true;              // false: the fit's part of se is an estimate
    long dof = 0;                   // the degrees of freedom of the t law (its component's)
};

// What a table of comparisons adds to its solve.
struct TableRatings {
    int itemLevel = 0;                       // the items' level (0: the run is not a table's)
    std::vector<ItemRecord> records;         // by item place
    std::optional<HomeAdvantage> home;
    std::optional<double> halfLife;          // --half-life, in days
    std::vector<Prediction> predictions;     // --predict, in file order
    bool predicted = false;                  // --predict was given
    double drawBand = 0;                     // half-width of the draw band (0: no draws in the table)
};

enum class Model { none, topDown, restriction, criteria, dual, group };

struct RunResult {
    Model model = Model::none;
    std::string name;                               // the hierarchy's or the group's name
    std::string file;                               // the input file or folder
    std::string htype;                              // the model type: the file's htype, or abc or dual as --abc or -d ask
    std::vector<std::string> loadMessages;          // loading warnings, in order
    std::vector<std::string> warnings;              // for standard error, in order (group: also group.warnings)
    bool started = false;                           // the hierarchy's report frame was reached
    TopDownResult topDown;                          // plain and restricted runs
    CriteriaResult criteria;
    DualResult dual;
    GroupResult group;
    SensitivityResult sensitivity;                  // --sensitivity
    // The closing summary.
    std::string aggregation;                        // method(s) as reported
    double base = 0;
    std::vector<std::string> call;                  // the command line
    bool finished = false;                          // the summary is complete
    // The names of the hierarchy's nodes by level and place ([L][k - 1] for "L.k"), for the
    // formats that label nodes by name; empty where no format asked for them.
    std::vector<std::vector<std::string>> levelNames;
    // The hierarchy's levels and child links, for the formats that draw the tree; empty
    // where no format asked for it (and for a group).
    std::vector<TreeLevel> tree;
    // The text report labels the level flows' vertices by these names instead of "L.k(k-1)"
    // (a run from a table of comparisons, whose positions the user never wrote).
    bool labelByName = false;
    // The parents of some level lie on several levels (D44): the text report then gives each
    // component's global scale.
    bool skipsLevels = false;
    TableRatings table;                             // a run from a table of comparisons (--pairs)
};
