// PairsCsv: reads a table of pairwise comparisons from CSV text into items, criteria and
// compact rows, and writes the equivalent hierarchy file for such a table. The reader
// streams its input; a run fails (Failure) at the first fault, --check collects every one.
//
// The CSV text (RFC 4180, on one delimiter):
//   - the delimiter is given (',', ';' or tab), or found on the header row: the most
//     frequent of the three outside quotes (a tie: the first of ',', ';', tab; none: ',');
//   - a header row naming the columns, matched after trimming blanks and ignoring ASCII
//     case: `first` (or `winner`), `second` (or `loser`), `intensity` (or `margin`),
//     optionally `weight`, `criterion`, `home` and `date`; any other column is read and
//     ignored; a column named twice is an error;
//   - each data row: `first` is preferred to `second` with the intensity (a negative one
//     states the opposite); its weight (an empty cell or no weight column: 1; a weight
//     must be >= 0) is an observation weight: the row counts as that many copies of itself;
//   - `home` says who played at home: `first` (or `1`, `true`), `second` (or `0`, `false`),
//     or an empty cell for neutral ground (any ASCII case);
//   - `date` is an ISO 8601 calendar date, YYYY-MM-DD; it is read only when asked for
//     (TableFormat::dates, for --half-life), and then required on every row;
//   - fields are quoted with `"` ("" inside stands for one quote); quoted fields may hold
//     the delimiter and line breaks, which are kept as written;
//   - blanks (space, and tab unless it is the delimiter) around a field are dropped; the
//     text inside quotes is kept exactly (`" a "` names " a "); a character other than a
//     blank between a closing quote and the next delimiter is an error; a quote inside an
//     unquoted field is an ordinary character;
//   - lines end with LF, CRLF or a lone CR; a UTF-8 byte-order mark at the start is
//     skipped; lines that are empty or hold only blanks are skipped;
//   - every row has as many fields as the header.
//
// Items and criteria are named by the cell text (any bytes, UTF-8 for one); an empty name
// is an error. Numbers are decimal or scientific (`-2`, `+.5`, `1e-3`), blanks around them
// dropped even inside quotes; hexadecimal, infinities, NaN and values out of range are
// errors, and so is a decimal comma (`2,5`, which says how to write it), never misread.
//
// An error fails with "korvan: NAME:LINE:FIELD: error: MESSAGE" on standard error, located
// at NAME and LINE: LINE is the 1-based physical line where the offending field begins
// (a quoted field may span lines; CRLF counts as one line end); FIELD is the 1-based
// field number within the row (not a character column): for a row with the wrong number
// of fields, the first field missing or in excess; left out (with its ":") when the error
// concerns no field (a missing column, an empty file, a header without data rows).
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "input/Checker.h"
#include "text/Scale.h"

struct PairsTable {
    // A row holds indices into `items` and `criteria`, the line where it begins (in the
    // padding that the double leaves, so a row stays 24 bytes), and the intensity as written
    // (its weight, when it has one, is held in `weights`).
    struct Row {
        std::int32_t criterion;
        std::int32_t first;
        std::int32_t second;
        std::uint32_t line;
        double intensity;
    };
    std::vector<std::string> items;     // in first-seen order (first before second in a row)
    std::vector<std::string> criteria;  // in first-seen order; one "" without the column
    bool hasCriterion = false;          // the header has a `criterion` column
    std::vector<Row> rows;              // in file order, blank lines left out
    // The optional columns by row, each held only when the table has it, so that a table
    // without them costs nothing more per row.
    std::vector<double> weights;        // row weights; empty without a weight column or when all are 1
    std::vector<std::int8_t> home;      // +1 first at home, -1 second, 0 neutral; empty without the column
    std::vector<std::int32_t> days;     // dates as days from 1970-01-01; empty unless asked for

    double weight(std::size_t row) const { return weights.empty() ? 1.0 : weights[row]; }
};

// How a table's text is read.
struct TableFormat {
    char delimiter = 0;              // ',', ';' or '\t'; 0: found on the header row
    // On the ratio scale (--scale ratio) each intensity cell is a ratio (3, 1/3, 0.333), a
    // positive finite number, stored as its logarithm to `base`.
    Scale scale = Scale::intensity;
    double base = 2;
    bool dates = false;              // the `date` column, required on every row (--half-life)
};

// Reads the CSV text of `in` (named `name` in the messages) to its end, in chunks: memory
// grows with the distinct items, the criteria and the rows, not with the size of the text
// (one row is held at a time). Fails at the first error. With format.dates the header must
// name a `date` column.
PairsTable readPairs(std::istream& in, const std::string& name, const TableFormat& format = {});

// What --check finds in a table: every error as readPairs words it (the column is the
// field), and the rows without one.
struct CheckedPairs {
    PairsTable table;
    std::vector<Diagnostic> problems;
};

// Reads as readPairs does, but a faulty row is left out and the reading goes on: each row's
// first error is reported. An error of the header, an unclosed quote, a NUL byte and a failed
// read end the reading (nothing after them can be read as rows).
CheckedPairs checkPairs(std::istream& in, const std::string& name, const TableFormat& format = {});

// One match-up of a --predict file: items of the table by index, who plays at home.
struct MatchUp {
    std::int32_t first = 0;
    std::int32_t second = 0;
    std::int8_t home = 0;    // as the table's home column: +1 first, -1 second, 0 neutral
    std::size_t line = 0;    // the row's line in the file
};

// Reads a --predict file: CSV as readPairs reads it (its delimiter given by format.delimiter
// or found on its own header), with the columns `first` and `second` (or `winner`, `loser`)
// and optionally `home`; other columns ignored. Each name must be one of `items` (the
// table's): an unknown one fails with "korvan: NAME:LINE:FIELD: error: item "X" is not in
// the table", as readPairs fails. An empty file of match-ups (a header alone) gives none.
std::vector<MatchUp> readMatchUps(std::istream& in, const std::string& name, const std::vector<std::string>& items,
                                  const TableFormat& format = {});

// What --check finds in a --predict file: its first error, as readMatchUps words it (the
// column is the field); nothing when it reads.
std::optional<Diagnostic> checkMatchUps(std::istream& in, const std::string& name, const std::vector<std::string>& items,
                                        const TableFormat& format = {});

// Time decay (--half-life): each row's weight multiplied by 2^(-age / halfLife), its age the
// days from its date to the latest date of the table (table.days, read with
// TableFormat::dates). halfLife > 0, in days.
void decayWeights(PairsTable& table, double halfLife);

// What the written hierarchy file is made of besides the table.
struct HierarchyOptions {
    std::string name = "pairs";        // the hierarchy's name: must be a valid name (below)
    double base = 2;                   // the base of the weights, > 1
    // sum, average or undef: merges rows on the same pair (undef: every row is one observation)
    std::string aggregation = "undef";
    // Criterion name -> weight (> 0). Empty: the criteria weigh alike. Otherwise it must
    // give exactly the table's criteria.
    std::map<std::string, double> criterionWeights;
    Scale scale = Scale::intensity;    // the table's: the file is written on it (scale: {ratio})
};

// Fails with "korvan: error: REASON" on standard error when `table` with `options` makes no
// hierarchy (the table is empty or holds a row outside its items or criteria, an option is
// out of range, the criterion weights do not match the criteria): what writeHierarchy
// checks before it writes.
void checkHierarchyOptions(const PairsTable& table, const HierarchyOptions& options);

// Writes the hierarchy file text equivalent to `table` (as readPairs returns it; a table
// built by hand with a row outside its items or criteria, or an item against itself, is
// refused: checkHierarchyOptions' failure, and nothing written) to `out`. Without criteria: levels Goal and Items, the goal node `Goal` has
// every item as child, and each row "first over second by v" is the arc (first,second):v,
// written k times for a row of whole weight k (none for weight 0); with aggregation sum, once
// as (first,second):k*v for any weight k. What a file cannot hold is refused with
// "korvan: error: REASON" and nothing written: a row weight that is no whole number (or above
// 1000000) unless the aggregation is sum, and a home column naming a home side.
// With two or more criteria: levels Goal, Criteria, Items; the goal's children are the
// criteria and each criterion's children are the items of its rows, in item order. The
// goal's arcs join consecutive criteria in a chain, (c_k,c_k+1) with the value
// log_base(w_k / w_k+1), so that base^potential reproduces the criterion weights (all 0
// without weights: the criteria are judged equal). A single criterion is written as a
// table without criteria (a goal with one child has no pair to judge), noted in a comment.
//
// Names in a hierarchy file cannot hold blanks, control characters or any of , : ; { } ( ) #.
// Item and criterion names are written with `_` in place of each such byte; when that makes
// two names of a level alike, a suffix _2, _3, ... keeps them apart. Each changed name is
// listed in a comment line at the top of the file ("# item "a b" is written as a_b"). The
// hierarchy's own name (options.name) is not changed: an invalid one is an error.
void writeHierarchy(std::ostream& out, const PairsTable& table, const HierarchyOptions& options = {});
