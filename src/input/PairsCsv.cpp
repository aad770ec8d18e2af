#include "input/PairsCsv.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <istream>
#include <limits>
#include <numeric>
#include <optional>
#include <ostream>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "text/Failure.h"
#include "text/numbers.h"

namespace {

// ---------------------------------------------------------------- shared text helpers

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// The result is a view into the caller's bytes, not a copy, so it must not outlive them.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    return text;
}

// The text with ASCII capitals in lower case.
std::string lowerCase(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

// The text in double quotes for a message or a comment line: quotes, backslashes and
// control bytes escaped (so that it stays on one line), cut after `limit` bytes.
std::string quoted(std::string_view text, std::size_t limit = 40) {
    static const char hex[] = "0123456789abcdef";
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size() && i < limit; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '"' || c == '\\') out += '\\';
        // Bytes from 0x80 upward pass unchanged, which keeps UTF-8 readable. A control byte
        // becomes two hex digits, its high and low four bits: 0x1f is written as \x1f.
        if (c < 0x20 || c == 0x7f) {
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    if (text.size() > limit) out += "...";
    return out + "\"";
}

// A fault of the table: the line, the 1-based field (0: none) and what is wrong.
struct TableFault {
    std::size_t line = 0;
    std::size_t field = 0;
    std::string message;
};

// The failure of a run at a fault of the table `name`: "korvan: NAME:LINE:FIELD: error:
// MESSAGE" (no field when it is 0), on standard error, located at the line.
Failure tableFailure(const std::string& name, const TableFault& fault) {
    std::string place = name + ":" + std::to_string(fault.line);
    if (fault.field > 0) place += ":" + std::to_string(fault.field);
    Failure failure("korvan: " + place + ": error: " + fault.message + "\n", Channel::err);
    failure.because(fault.message).locate(name, fault.line, "");
    return failure;
}

// How a delimiter is named in messages.
std::string delimiterName(char delimiter) { return delimiter == '\t' ? "tab" : std::string("'") + delimiter + "'"; }

// ---------------------------------------------------------------- bytes and records

// The bytes of a stream, read in chunks, with a UTF-8 byte-order mark at the start dropped.
class ChunkReader {
public:
    // Bytes are returned as 0 to 255, so -1 cannot be mistaken for one, not even for 0xFF.
    static constexpr int kEnd = -1;

    explicit ChunkReader(std::istream& in) : in_(in), buffer_(1 << 16) {}

    int peek() { return pos_ < size_ || fill() ? static_cast<unsigned char>(buffer_[pos_]) : kEnd; }
    int get() {
        const int c = peek();
        if (c != kEnd) ++pos_;
        return c;
    }
    bool failed() const { return failed_; }
    // Appends the bytes up to the next `delimiter`, line break, NUL byte or the end to `text`,
    // a stretch of the buffer at a time rather than a byte at a time.
    void appendUntilFieldEnd(std::string& text, char delimiter) {
        while (peek() != kEnd) {
            const char* from = buffer_.data() + pos_;
            const char* to = buffer_.data() + size_;
            const char* stop = std::find_if(from, to, [delimiter](char c) {
                return c == delimiter || c == '\n' || c == '\r' || c == '\0';
            });
            text.append(from, stop);
            pos_ += static_cast<std::size_t>(stop - from);
            if (stop != to) return;
        }
    }
    // The delimiter of the header row, read ahead in the first chunk without consuming it:
    // the most frequent of ',', ';' and tab outside quotes on the first line that is not
    // blank (a tie goes to the earlier of the three; none: ','). A header longer than the
    // chunk is judged by the part in it.
    char headerDelimiter();

private:
    bool fill() {
        if (!in_.good()) return false;
        in_.read(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
        size_ = static_cast<std::size_t>(in_.gcount());
        pos_ = 0;
        // A short last read also sets the fail bit, so only the bad bit is taken as an error.
        failed_ = in_.bad();
        // read fills the whole buffer unless the stream ends, so a byte-order mark cannot be split
        // over two chunks and looking at the first is enough.
        if (first_ && size_ >= 3 && buffer_[0] == '\xEF' && buffer_[1] == '\xBB' && buffer_[2] == '\xBF') {
            pos_ = 3;
        }
        first_ = false;
        // A file of nothing but the mark leaves no byte to deliver, so another fill is tried; it
        // returns false as the stream is no longer good.
        return pos_ < size_ || fill();
    }

    std::istream& in_;
    std::vector<char> buffer_;
    std::size_t pos_ = 0;
    std::size_t size_ = 0;
    bool first_ = true;
    bool failed_ = false;
};

constexpr std::array<char, 3> kDelimiters = {',', ';', '\t'};

char ChunkReader::headerDelimiter() {
    peek();
    std::array<std::size_t, kDelimiters.size()> counts{};
    bool quoted = false;
    bool blank = true;
    for (std::size_t i = pos_; i < size_; ++i) {
        const char c = buffer_[i];
        if (c == '"') quoted = !quoted;
        if (quoted) continue;
        if (c == '\n' || c == '\r') {
            if (!blank) break;
            continue;
        }
        if (c != ' ' && c != '\t') blank = false;
        for (std::size_t d = 0; d < kDelimiters.size(); ++d) counts[d] += c == kDelimiters[d];
    }
    const auto most = std::max_element(counts.begin(), counts.end());
    return *most == 0 ? ',' : kDelimiters[static_cast<std::size_t>(most - counts.begin())];
}

// One row of fields; the vectors keep their storage from row to row, only the first
// `count` entries belong to the current row.
struct Record {
    std::vector<std::string> fields;
    std::vector<std::size_t> lines;  // the line where each field begins
    std::size_t count = 0;
    std::size_t line = 0;            // the line where the row begins
    std::optional<TableFault> fault; // a fault of the row's text (it was read to its line end)

    // The view holds until the next record overwrites the field. The index must not be -1, the
    // mark of an absent column.
    std::string_view field(int index) const { return fields[static_cast<std::size_t>(index)]; }
};

constexpr const char* kNulByte = "a NUL byte: the table is not text";

// Cuts CSV text into records on one delimiter, skipping blank lines. A fault within a row
// goes with its record; one after which nothing more can be read (an unclosed quote, a NUL
// byte, a failed read) ends the records and is kept in `fatal`.
class RecordReader {
public:
    // `delimiter` 0: the header's (ChunkReader::headerDelimiter).
    RecordReader(std::istream& in, char delimiter) : bytes_(in), delimiter_(delimiter) {
        if (delimiter_ == 0) delimiter_ = bytes_.headerDelimiter();
    }

    // The next row into `record`; false at the end of the text or at a fatal fault.
    bool next(Record& record);
    char delimiter() const { return delimiter_; }
    const std::optional<TableFault>& fatal() const { return fatal_; }

private:
    enum class End { Delimiter, Line, File };

    End readField(Record& record, bool& wasQuoted);
    bool readQuoted(std::string& text, std::size_t column);
    void readUnquoted(std::string& text);
    End endOfField(Record& record);
    void skipToLineEnd();
    void skipBlanks() {
        for (int c = bytes_.peek(); (c == ' ' || c == '\t') && c != delimiter_; c = bytes_.peek()) bytes_.get();
    }
    End stop(TableFault fault) {
        fatal_ = std::move(fault);
        return End::File;
    }

    ChunkReader bytes_;
    char delimiter_;
    std::size_t line_ = 1;
    std::optional<TableFault> fatal_;
};

bool RecordReader::next(Record& record) {
    for (;;) {
        if (fatal_) return false;
        if (bytes_.peek() == ChunkReader::kEnd) {
            if (bytes_.failed()) fatal_ = TableFault{line_, 0, "the input could not be read"};
            return false;
        }
        record.line = line_;
        record.count = 0;
        record.fault.reset();
        End end = End::Delimiter;
        bool wasQuoted = false;
        while (end == End::Delimiter) {
            if (record.count == record.fields.size()) {
                record.fields.emplace_back();
                record.lines.push_back(0);
            }
            record.lines[record.count] = line_;
            end = readField(record, wasQuoted);
            ++record.count;
        }
        if (fatal_) return false;
        const bool blank = record.count == 1 && !wasQuoted && record.fields[0].empty();
        if (!blank) return true;
    }
}

RecordReader::End RecordReader::readField(Record& record, bool& wasQuoted) {
    std::string& text = record.fields[record.count];
    text.clear();
    skipBlanks();
    wasQuoted = bytes_.peek() == '"';
    if (!wasQuoted) {
        readUnquoted(text);
        return endOfField(record);
    }
    bytes_.get();
    if (!readQuoted(text, record.count + 1)) return End::File;
    skipBlanks();
    return endOfField(record);
}

void RecordReader::readUnquoted(std::string& text) {
    bytes_.appendUntilFieldEnd(text, delimiter_);
    while (!text.empty() && isBlank(text.back())) text.pop_back();
}

// False at a fatal fault.
bool RecordReader::readQuoted(std::string& text, std::size_t column) {
    const std::size_t opened = line_;
    for (;;) {
        const int c = bytes_.get();
        if (c == ChunkReader::kEnd) {
            stop({opened, column, "the quote opened here is not closed"});
            return false;
        }
        if (c == '\0') {
            stop({line_, column, kNulByte});
            return false;
        }
        if (c == '"' && bytes_.peek() != '"') return true;
        if (c == '"') bytes_.get();
        text.push_back(static_cast<char>(c));
        // A line break inside quotes is kept as written and counted once (CRLF is one).
        if (c == '\n' || (c == '\r' && bytes_.peek() != '\n')) ++line_;
    }
}

// After an unquoted field the next byte is a delimiter, a line end or none, so anything
// else follows a closing quote: a fault of the row, whose rest is skipped.
RecordReader::End RecordReader::endOfField(Record& record) {
    const int c = bytes_.get();
    if (c == ChunkReader::kEnd) return End::File;
    if (c == delimiter_) return End::Delimiter;
    if (c == '\0') return stop({line_, record.count + 1, kNulByte});
    if (c == '\n' || c == '\r') {
        if (c == '\r' && bytes_.peek() == '\n') bytes_.get();
        ++line_;
        return End::Line;
    }
    if (!record.fault) record.fault = TableFault{line_, record.count + 1, "unexpected text after the closing quote"};
    skipToLineEnd();
    return fatal_ ? End::File : End::Line;
}

void RecordReader::skipToLineEnd() {
    for (int c = bytes_.get(); c != ChunkReader::kEnd; c = bytes_.get()) {
        if (c == '\0') {
            stop({line_, 0, kNulByte});
            return;
        }
        if (c == '\n' || c == '\r') {
            if (c == '\r' && bytes_.peek() == '\n') bytes_.get();
            ++line_;
            return;
        }
    }
}

// ---------------------------------------------------------------- header and rows

enum Role { kFirst, kSecond, kIntensity, kWeight, kCriterion, kHome, kDate, kRoles };
constexpr std::array<const char*, kRoles> kRoleNames = {"first", "second", "intensity", "weight", "criterion", "home", "date"};
constexpr std::array<const char*, kRoles> kAliases = {"winner", "loser", "margin", "", "", "", ""};

// Where each role's column is (its 0-based field index; -1 when absent).
struct Columns {
    std::array<int, kRoles> at{-1, -1, -1, -1, -1, -1, -1};
    std::size_t count = 0;  // fields of the header row
};

int roleOf(std::string_view header) {
    const std::string name = lowerCase(trimmed(header));
    for (int role = 0; role < kRoles; ++role) {
        if (name == kRoleNames[role] || (kAliases[role][0] != '\0' && name == kAliases[role])) return role;
    }
    return -1;
}

// For a header read as one field that holds another delimiter: the hint that the table is
// separated by it; else "".
std::string delimiterHint(const Record& header, char delimiter) {
    if (header.count != 1) return "";
    for (const char other : kDelimiters) {
        if (other != delimiter && header.fields[0].find(other) != std::string::npos) {
            return "; the header is one field: are its columns separated by " + delimiterName(other) +
                   "? (--delimiter)";
        }
    }
    return "";
}

// The header's columns into `columns`; a missing one of `required` is a fault.
std::optional<TableFault> readHeader(const Record& header, char delimiter, Columns& columns,
                                     std::initializer_list<int> required = {kFirst, kSecond, kIntensity}) {
    if (header.fault) return header.fault;
    columns.count = header.count;
    for (std::size_t i = 0; i < header.count; ++i) {
        const int role = roleOf(header.fields[i]);
        if (role < 0) continue;
        if (columns.at[role] >= 0) {
            return TableFault{header.lines[i], i + 1,
                              std::string("column '") + kRoleNames[role] + "' is named twice (fields " +
                                  std::to_string(columns.at[role] + 1) + " and " + std::to_string(i + 1) + ")"};
        }
        columns.at[role] = static_cast<int>(i);
    }
    for (const int role : required) {
        if (columns.at[role] < 0) {
            return TableFault{header.line, 0,
                              std::string("missing column '") + kRoleNames[role] + "' (or '" + kAliases[role] + "')" +
                                  delimiterHint(header, delimiter)};
        }
    }
    return std::nullopt;
}

// Names to indices, in first-seen order: an open-addressing table of name indices with
// their hashes (a power of two in size, at most half full), so that each name is stored
// once and a probe reads a name only when its hash matches.
class NameIndex {
public:
    // The low bits of this value choose the slot. A shared hash does no harm, as find also
    // compares the names.
    static std::uint32_t hashOf(std::string_view name) {
        return static_cast<std::uint32_t>(std::hash<std::string_view>{}(name));
    }
    // Starts loading the slot where a name of that hash is looked for first: the two names
    // of a row are then fetched from memory together (in a large table each probe is a
    // cache miss).
    void prefetch(std::uint32_t hash) const {
        if (!slots_.empty()) __builtin_prefetch(&slots_[hash & (slots_.size() - 1)]);
    }
    // Then starts loading the name stored in that slot, which the look-up compares: the
    // two names of a row also come from memory together.
    void prefetchName(std::uint32_t hash) const {
        if (slots_.empty()) return;
        const Slot& slot = slots_[hash & (slots_.size() - 1)];
        if (slot.index >= 0) __builtin_prefetch(&names_[static_cast<std::size_t>(slot.index)]);
    }
    // The index of `name` (whose hash is `hash`), added when new; nothing when the index is full.
    std::optional<std::int32_t> find(std::string_view name, std::uint32_t hash) {
        if (slots_.empty()) slots_.assign(16, Slot{});
        const std::size_t mask = slots_.size() - 1;
        std::size_t at = hash & mask;
        // Linear probing from the home slot, wrapping at the end. It ends because at least half of
        // the slots are free, which grow maintains.
        for (; slots_[at].index >= 0; at = (at + 1) & mask) {
            const Slot& slot = slots_[at];
            if (slot.hash == hash && names_[static_cast<std::size_t>(slot.index)] == name) return slot.index;
        }
        if (names_.size() >= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) return std::nullopt;
        const auto added = static_cast<std::int32_t>(names_.size());
        slots_[at] = Slot{added, hash};
        names_.emplace_back(name);
        // With 16 slots the eighth name still fits (16 is not above 16); the ninth doubles the
        // table to 32.
        if (2 * names_.size() > slots_.size()) grow();
        return added;
    }
    // Moves the names out but leaves the slots, whose indices then refer to nothing here, so this
    // has to be the last call.
    std::vector<std::string> take() { return std::move(names_); }

private:
    struct Slot {
        std::int32_t index = -1;  // -1: free
        std::uint32_t hash = 0;
    };

    void grow() {
        // After the swap, `old` holds the filled slots and slots_ the larger empty table. Slots
        // are placed again by their stored hash; no name is read, as the names are known to
        // differ.
        std::vector<Slot> old(2 * slots_.size());
        old.swap(slots_);
        const std::size_t mask = slots_.size() - 1;
        for (const Slot& slot : old) {
            if (slot.index < 0) continue;
            std::size_t at = slot.hash & mask;
            while (slots_[at].index >= 0) at = (at + 1) & mask;
            slots_[at] = slot;
        }
    }

    std::vector<std::string> names_;
    std::vector<Slot> slots_;
};

// For a text that its comma as a decimal point would make a number ("2,5"), the end of its
// message saying how to write it; else "".
std::string decimalCommaHint(std::string_view text) {
    if (std::count(text.begin(), text.end(), ',') != 1) return "";
    std::string pointed(text);
    pointed[pointed.find(',')] = '.';
    double value = 0;
    if (!wholeDouble(pointed, value)) return "";
    return ": write " + pointed + ", with a decimal point (a decimal comma is not read)";
}

// Turns records into the rows of a table; a faulty row is returned as its fault and adds
// nothing (to the rows nor to the optional columns, which stay aligned with them).
class TableBuilder {
public:
    TableBuilder(const Columns& columns, const TableFormat& format) : columns_(columns), format_(format) {}

    std::optional<TableFault> add(const Record& row);
    PairsTable take();

    // The checks and fields that the match-ups' reader shares.
    // The row's shape: its text and its count of fields.
    std::optional<TableFault> checkShape(const Record& row) const;
    TableFault fault(const Record& row, int role, std::string message) const {
        const auto field = static_cast<std::size_t>(columns_.at[role]);
        return TableFault{row.lines[field], field + 1, std::move(message)};
    }
    std::optional<TableFault> home(const Record& row, std::int8_t& side) const;

private:
    // The fields of a row of the right shape into `stored`.
    std::optional<TableFault> readFields(const Record& row, PairsTable::Row& stored);
    std::optional<TableFault> name(const Record& row, int role, NameIndex& index, std::uint32_t hash,
                                   std::int32_t& found);
    std::optional<TableFault> number(const Record& row, int role, double& value) const;
    std::optional<TableFault> intensity(const Record& row, double& value) const;
    std::optional<TableFault> ratio(const Record& row, double& value) const;
    std::optional<TableFault> weight(const Record& row, double intensity, double& value) const;
    std::optional<TableFault> day(const Record& row, std::int32_t& value) const;
    // The optional columns of a row read whole, then each added to its own vector (only when
    // the table has the column).
    std::optional<TableFault> addOptional(const Record& row, double intensity);

    Columns columns_;
    TableFormat format_;
    NameIndex items_;
    NameIndex criteria_;
    std::vector<PairsTable::Row> rows_;
    std::vector<double> weights_;
    std::vector<std::int8_t> home_;
    std::vector<std::int32_t> days_;
};

std::optional<TableFault> TableBuilder::add(const Record& row) {
    if (auto fault = checkShape(row)) return fault;
    PairsTable::Row stored{0, 0, 0, static_cast<std::uint32_t>(row.line), 0};
    if (auto fault = readFields(row, stored)) return fault;
    if (auto fault = addOptional(row, stored.intensity)) return fault;
    rows_.push_back(stored);
    return std::nullopt;
}

std::optional<TableFault> TableBuilder::checkShape(const Record& row) const {
    if (row.fault) return row.fault;
    if (row.count != columns_.count) {
        return TableFault{row.line, std::min(row.count, columns_.count) + 1,
                          "the row has " + std::to_string(row.count) + " fields, the header " +
                              std::to_string(columns_.count)};
    }
    if (row.line > std::numeric_limits<std::uint32_t>::max()) {
        return TableFault{row.line, 0, "the table has more lines than korvan numbers (4294967295)"};
    }
    return std::nullopt;
}

std::optional<TableFault> TableBuilder::readFields(const Record& row, PairsTable::Row& stored) {
    const std::uint32_t firstHash = NameIndex::hashOf(row.field(columns_.at[kFirst]));
    const std::uint32_t secondHash = NameIndex::hashOf(row.field(columns_.at[kSecond]));
    items_.prefetch(firstHash);
    items_.prefetch(secondHash);
    items_.prefetchName(firstHash);
    items_.prefetchName(secondHash);
    if (auto fault = name(row, kFirst, items_, firstHash, stored.first)) return fault;
    if (auto fault = name(row, kSecond, items_, secondHash, stored.second)) return fault;
    if (stored.first == stored.second) return fault(row, kSecond, "the row compares an item with itself");
    if (auto fault = intensity(row, stored.intensity)) return fault;
    if (columns_.at[kCriterion] >= 0) {
        const std::string_view criterion = row.field(columns_.at[kCriterion]);
        if (auto fault = name(row, kCriterion, criteria_, NameIndex::hashOf(criterion), stored.criterion)) return fault;
    }
    return std::nullopt;
}

std::optional<TableFault> TableBuilder::name(const Record& row, int role, NameIndex& index, std::uint32_t hash,
                                             std::int32_t& found) {
    const std::string_view text = row.field(columns_.at[role]);
    if (text.empty()) return fault(row, role, std::string("empty ") + kRoleNames[role] + " name");
    const std::optional<std::int32_t> entered = index.find(text, hash);
    if (!entered) return fault(row, role, "too many distinct names");
    found = *entered;
    return std::nullopt;
}

std::optional<TableFault> TableBuilder::number(const Record& row, int role, double& value) const {
    const std::string_view text = trimmed(row.field(columns_.at[role]));
    if (wholeDouble(text, value)) return std::nullopt;
    return fault(row, role,
                 std::string(kRoleNames[role]) + " " + quoted(text) + " is not a finite number" + decimalCommaHint(text));
}

// The row's ratio as its logarithm to the base.
std::optional<TableFault> TableBuilder::ratio(const Record& row, double& value) const {
    const std::string_view text = trimmed(row.field(columns_.at[kIntensity]));
    double ratio = 0;
    if (!readRatio(text, ratio) || !isRatio(ratio)) {
        return fault(row, kIntensity, "ratio " + quoted(text) + " is not a positive finite number" + decimalCommaHint(text));
    }
    value = intensityOfRatio(ratio, format_.base);
    return std::nullopt;
}

// The row's intensity on the table's scale.
std::optional<TableFault> TableBuilder::intensity(const Record& row, double& value) const {
    return format_.scale == Scale::ratio ? ratio(row, value) : number(row, kIntensity, value);
}

// ---------------------------------------------------------------- optional columns

std::optional<TableFault> TableBuilder::addOptional(const Record& row, double intensity) {
    double weighted = 1;
    std::int8_t side = 0;
    std::int32_t date = 0;
    if (columns_.at[kWeight] >= 0) {
        if (auto fault = weight(row, intensity, weighted)) return fault;
    }
    if (columns_.at[kHome] >= 0) {
        if (auto fault = home(row, side)) return fault;
    }
    if (format_.dates) {
        if (auto fault = day(row, date)) return fault;
    }
    if (columns_.at[kWeight] >= 0) weights_.push_back(weighted);
    if (columns_.at[kHome] >= 0) home_.push_back(side);
    if (format_.dates) days_.push_back(date);
    return std::nullopt;
}

// The row's observation weight: 1 for an empty cell. The fit adds weight * intensity to its
// items' sums, which must stay finite.
std::optional<TableFault> TableBuilder::weight(const Record& row, double intensity, double& value) const {
    if (trimmed(row.field(columns_.at[kWeight])).empty()) return std::nullopt;
    if (auto fault = number(row, kWeight, value)) return fault;
    if (value < 0) return fault(row, kWeight, "weight " + quoted(row.field(columns_.at[kWeight])) + " is negative");
    if (!std::isfinite(value * intensity)) return fault(row, kWeight, "intensity times weight is not a finite number");
    return std::nullopt;
}

// Who played at home: +1 the first item (`first`, `1`, `true`), -1 the second (`second`,
// `0`, `false`), 0 neither (an empty cell).
std::optional<TableFault> TableBuilder::home(const Record& row, std::int8_t& side) const {
    const std::string_view text = trimmed(row.field(columns_.at[kHome]));
    side = 0;
    if (text.empty()) return std::nullopt;
    // Compared without a copy: a table has a home cell on every row.
    const auto is = [&text](std::string_view word) {
        return text.size() == word.size() && std::equal(text.begin(), text.end(), word.begin(), [](char a, char b) {
                   return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
               });
    };
    if (is("first") || is("1") || is("true")) side = 1;
    if (is("second") || is("0") || is("false")) side = -1;
    if (side != 0) return std::nullopt;
    return fault(row, kHome, "home " + quoted(text) + " is none of first, second, 1, 0, true, false or empty");
}

// The days from 1970-01-01 to a proleptic Gregorian date (negative before it).
std::int32_t daysFromCivil(int year, int month, int day) {
    year -= month <= 2 ? 1 : 0;
    const int era = (year >= 0 ? year : year - 399) / 400;
    const int yearOfEra = year - era * 400;
    const int dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

// An ISO 8601 calendar date, YYYY-MM-DD, as days from 1970-01-01; nothing for any other text.
std::optional<std::int32_t> isoDay(std::string_view text) {
    const auto digits = [&text](std::size_t from, std::size_t count, int& value) {
        value = 0;
        for (std::size_t i = from; i < from + count; ++i) {
            if (text[i] < '0' || text[i] > '9') return false;
            value = value * 10 + (text[i] - '0');
        }
        return true;
    };
    int year = 0;
    int month = 0;
    int day = 0;
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    if (!digits(0, 4, year) || !digits(5, 2, month) || !digits(8, 2, day)) return std::nullopt;
    static constexpr std::array<int, 12> lengths = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (month < 1 || month > 12 || day < 1 || day > lengths[static_cast<std::size_t>(month - 1)]) return std::nullopt;
    if (month == 2 && day == 29 && !leap) return std::nullopt;
    return daysFromCivil(year, month, day);
}

std::optional<TableFault> TableBuilder::day(const Record& row, std::int32_t& value) const {
    const std::string_view text = trimmed(row.field(columns_.at[kDate]));
    if (text.empty()) return fault(row, kDate, "the row has no date (--half-life needs one on every row)");
    const std::optional<std::int32_t> day = isoDay(text);
    if (!day) return fault(row, kDate, "date " + quoted(text) + " is not a date YYYY-MM-DD");
    value = *day;
    return std::nullopt;
}

PairsTable TableBuilder::take() {
    PairsTable table;
    table.items = items_.take();
    table.hasCriterion = columns_.at[kCriterion] >= 0;
    table.criteria = table.hasCriterion ? criteria_.take() : std::vector<std::string>{""};
    table.rows = std::move(rows_);
    // Weights all 1 are no weights: the table is then fitted as one without the column.
    if (std::any_of(weights_.begin(), weights_.end(), [](double w) { return w != 1; })) table.weights = std::move(weights_);
    // A home column naming no home side is a table on neutral ground.
    if (std::any_of(home_.begin(), home_.end(), [](std::int8_t h) { return h != 0; })) table.home = std::move(home_);
    table.days = std::move(days_);
    return table;
}

// The header of `reader`'s text into `columns` (a missing one of `required` is a fault),
// `record` left holding it; the fault that ends the reading, if any.
std::optional<TableFault> readHeaderRow(RecordReader& reader, Record& record, Columns& columns,
                                        std::initializer_list<int> required = {kFirst, kSecond, kIntensity}) {
    if (!reader.next(record)) return reader.fatal() ? *reader.fatal() : TableFault{1, 0, "the file has no header row"};
    return readHeader(record, reader.delimiter(), columns, required);
}

// The table of `in`, its faults added to `faults`: with `every`, each faulty row is left out
// and the reading goes on; without, it stops at the first fault. The faults of the header, and
// those after which nothing more can be read, end the reading in either case.
PairsTable readTable(std::istream& in, const TableFormat& format, bool every, std::vector<TableFault>& faults) {
    RecordReader reader(in, format.delimiter);
    Record record;
    Columns columns;
    if (auto fault = readHeaderRow(reader, record, columns)) {
        faults.push_back(std::move(*fault));
        return PairsTable{};
    }
    if (format.dates && columns.at[kDate] < 0) {
        faults.push_back({record.line, 0, "--half-life needs a column 'date' (YYYY-MM-DD), which the header lacks"});
        return PairsTable{};
    }
    TableBuilder builder(columns, format);
    const std::size_t headerLine = record.line;
    bool any = false;
    while (reader.next(record)) {
        any = true;
        if (auto fault = builder.add(record)) {
            faults.push_back(std::move(*fault));
            if (!every) return PairsTable{};
        }
    }
    if (reader.fatal()) faults.push_back(*reader.fatal());
    if (!any && faults.empty()) faults.push_back({headerLine, 0, "the header is followed by no data row"});
    return builder.take();
}

// The items by name, for the match-ups' look-ups.
class ItemLookup {
public:
    explicit ItemLookup(const std::vector<std::string>& items) {
        for (const std::string& item : items) {
            if (!index_.find(item, NameIndex::hashOf(item))) break;
        }
        count_ = items.size();
    }
    // The item's index, or nothing for a name the table does not hold.
    std::optional<std::int32_t> find(std::string_view name) {
        const std::optional<std::int32_t> found = index_.find(name, NameIndex::hashOf(name));
        if (!found || static_cast<std::size_t>(*found) >= count_) return std::nullopt;
        return found;
    }

private:
    NameIndex index_;
    std::size_t count_ = 0;
};

// The match-up of a row of the right shape into `m`.
std::optional<TableFault> readMatchUp(const Record& record, const Columns& columns, const TableBuilder& fields,
                                      ItemLookup& lookup, MatchUp& m) {
    m.line = record.line;
    for (const int role : {kFirst, kSecond}) {
        const std::string_view text = record.field(columns.at[role]);
        if (text.empty()) return fields.fault(record, role, std::string("empty ") + kRoleNames[role] + " name");
        const std::optional<std::int32_t> found = lookup.find(text);
        if (!found) return fields.fault(record, role, "item " + quoted(text) + " is not in the table");
        (role == kFirst ? m.first : m.second) = *found;
    }
    if (m.first == m.second) return fields.fault(record, kSecond, "the row compares an item with itself");
    if (columns.at[kHome] >= 0) return fields.home(record, m.home);
    return std::nullopt;
}

std::optional<TableFault> readMatchUps(std::istream& in, const std::vector<std::string>& items,
                                       const TableFormat& format, std::vector<MatchUp>& matchUps) {
    RecordReader reader(in, format.delimiter);
    Record record;
    Columns columns;
    if (auto fault = readHeaderRow(reader, record, columns, {kFirst, kSecond})) return fault;
    const TableBuilder fields(columns, format);
    ItemLookup lookup(items);
    while (reader.next(record)) {
        MatchUp m;
        if (auto fault = fields.checkShape(record)) return fault;
        if (auto fault = readMatchUp(record, columns, fields, lookup, m)) return fault;
        matchUps.push_back(m);
    }
    return reader.fatal();
}

}  // namespace

PairsTable readPairs(std::istream& in, const std::string& name, const TableFormat& format) {
    std::vector<TableFault> faults;
    PairsTable table = readTable(in, format, false, faults);
    if (!faults.empty()) throw tableFailure(name, faults.front());
    return table;
}

CheckedPairs checkPairs(std::istream& in, const std::string& name, const TableFormat& format) {
    std::vector<TableFault> faults;
    CheckedPairs checked{readTable(in, format, true, faults), {}};
    checked.problems.reserve(faults.size());
    for (TableFault& fault : faults) {
        checked.problems.push_back({name, fault.line, fault.field, Severity::error, std::move(fault.message)});
    }
    return checked;
}

std::vector<MatchUp> readMatchUps(std::istream& in, const std::string& name, const std::vector<std::string>& items,
                                  const TableFormat& format) {
    std::vector<MatchUp> matchUps;
    if (auto fault = readMatchUps(in, items, format, matchUps)) throw tableFailure(name, *fault);
    return matchUps;
}

std::optional<Diagnostic> checkMatchUps(std::istream& in, const std::string& name, const std::vector<std::string>& items,
                                        const TableFormat& format) {
    std::vector<MatchUp> matchUps;
    std::optional<TableFault> fault = readMatchUps(in, items, format, matchUps);
    if (!fault) return std::nullopt;
    return Diagnostic{name, fault->line, fault->field, Severity::error, std::move(fault->message)};
}

void decayWeights(PairsTable& table, double halfLife) {
    if (table.days.empty()) return;
    const std::int32_t latest = *std::max_element(table.days.begin(), table.days.end());
    if (table.weights.empty()) table.weights.assign(table.rows.size(), 1.0);
    for (std::size_t r = 0; r < table.rows.size(); ++r) {
        const double age = static_cast<double>(latest - table.days[r]);
        table.weights[r] *= std::exp2(-age / halfLife);
    }
}

// ================================================================ the hierarchy file

namespace {

// Refuses blanks, control bytes and the punctuation that structures the file or starts a comment.
// Bytes from 0x80 upward are accepted, so UTF-8 names stay as they are.
bool fitsHierarchyName(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u > 0x20 && u != 0x7f && std::string_view(",:;{}()#").find(c) == std::string_view::npos;
}

bool validName(std::string_view name) {
    return !name.empty() && std::all_of(name.begin(), name.end(), fitsHierarchyName);
}

// The names of one level as the file writes them: `changed` lists the places of those
// that had to change; `written` is empty when none did.
struct LevelNames {
    // A reference to the table's names, so the table must outlive this object.
    const std::vector<std::string>& names;
    std::vector<std::string> written;
    std::vector<std::size_t> changed;

    const std::string& operator[](std::size_t i) const { return written.empty() ? names[i] : written[i]; }
};

// `name` with `_` for each byte a name cannot hold, and a suffix _2, _3 ... when taken.
std::string freeName(const std::string& name, std::unordered_set<std::string>& taken) {
    std::string base = name;
    // "New York" becomes "New_York"; if that is taken, the loop below tries "New_York_2", then
    // "New_York_3".
    std::replace_if(base.begin(), base.end(), [](char c) { return !fitsHierarchyName(c); }, '_');
    if (base.empty()) base = "_";
    std::string candidate = base;
    // insert both tests and reserves the candidate, so the next call sees the name just given out.
    for (int suffix = 2; !taken.insert(candidate).second; ++suffix) candidate = base + "_" + std::to_string(suffix);
    return candidate;
}

LevelNames levelNames(const std::vector<std::string>& names) {
    LevelNames level{names, {}, {}};
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (!validName(names[i])) level.changed.push_back(i);
    }
    if (level.changed.empty()) return level;
    // The valid names stay as they are; the others take what is free after them.
    std::unordered_set<std::string> taken;
    // The valid names are reserved in a pass of their own, so the order does not matter: of "a b"
    // and "a_b" the second keeps its name and the first becomes "a_b_2".
    for (const std::string& name : names) {
        if (validName(name)) taken.insert(name);
    }
    level.written = names;
    for (const std::size_t i : level.changed) level.written[i] = freeName(names[i], taken);
    return level;
}

void writeRenames(std::ostream& out, const char* kind, const LevelNames& level) {
    for (const std::size_t i : level.changed) {
        // The limit is lifted so that the full name can be recovered from the comment. The escapes
        // keep a line break in a name from ending the comment line.
        out << "# " << kind << ' ' << quoted(level.names[i], std::numeric_limits<std::size_t>::max())
            << " is written as " << level[i] << '\n';
    }
}

std::string numberText(double value) {
    char digits[32];
    // Negative zero compares equal to 0 and is replaced, so "-0" is not written. to_chars gives
    // the shortest text that reads back to the same double, independent of the locale, and 32
    // bytes are ample for it.
    const std::to_chars_result written = std::to_chars(digits, digits + sizeof digits, value == 0 ? 0.0 : value);
    return std::string(digits, written.ptr);
}

std::string position(int level, std::size_t place) { return std::to_string(level) + "." + std::to_string(place + 1); }

// Writes ", " between the entries of a long list, breaking the line after every tenth.
class ListWriter {
public:
    explicit ListWriter(std::ostream& out) : out_(out) {}
    std::ostream& next() {
        // The separator goes before an entry, so none is left hanging at the end; the eleventh
        // entry is the first to start a new line.
        if (count_ > 0) out_ << (count_ % 10 == 0 ? ",\n    " : ", ");
        ++count_;
        return out_;
    }

private:
    std::ostream& out_;
    std::size_t count_ = 0;
};

// Fails with the reason why the table and options make no hierarchy:
// "korvan: error: REASON", on standard error.
[[noreturn]] void refuse(const std::string& reason) {
    throw Failure("korvan: error: " + reason + "\n", Channel::err).because(reason);
}

void checkCriterionWeights(const PairsTable& table, const HierarchyOptions& options) {
    const auto& weights = options.criterionWeights;
    if (weights.empty()) return;
    if (!table.hasCriterion) refuse("criterion weights are given, but the table has no criterion column");
    for (const auto& [name, weight] : weights) {
        if (!std::isfinite(weight) || weight <= 0) refuse("the weight of criterion " + quoted(name) + " is not > 0");
    }
    for (const std::string& criterion : table.criteria) {
        if (weights.count(criterion) == 0) refuse("criterion " + quoted(criterion) + " has no weight");
    }
    if (weights.size() != table.criteria.size()) {
        for (const auto& entry : weights) {
            if (std::find(table.criteria.begin(), table.criteria.end(), entry.first) == table.criteria.end()) {
                refuse("a weight is given for " + quoted(entry.first) + ", which is no criterion of the table");
            }
        }
    }
}

// A table built by hand may hold what readPairs never returns.
void checkRows(const PairsTable& table) {
    const auto within = [](std::int32_t index, std::size_t size) {
        return index >= 0 && static_cast<std::size_t>(index) < size;
    };
    if (table.hasCriterion && table.criteria.empty()) refuse("the table has a criterion column but no criteria");
    for (std::size_t r = 0; r < table.rows.size(); ++r) {
        const PairsTable::Row& row = table.rows[r];
        const bool valid = within(row.first, table.items.size()) && within(row.second, table.items.size()) &&
                           row.first != row.second && std::isfinite(row.intensity) &&
                           (!table.hasCriterion || within(row.criterion, table.criteria.size()));
        if (!valid) refuse("row " + std::to_string(r + 1) + " of the table names no valid pair of items");
    }
}

void writeOpening(std::ostream& out, const HierarchyOptions& options, const char* levels) {
    out << "name: {" << options.name << "};\n"
        << "base: {" << numberText(options.base) << "};\n"
        << (options.scale == Scale::ratio ? "scale: {ratio};\n" : "")
        << "levels: {" << levels << "};\n";
}

void writeClosing(std::ostream& out, const HierarchyOptions& options) {
    out << "aggregation: {" << options.aggregation << "};\n"
        << "htype: {top-down};\n";
}

// A stored intensity as the file's scale writes it: itself, or the ratio base^intensity.
// A ratio is written with 15 significant digits where that reads back to the same intensity
// (3 rather than 3.0000000000000004), else in full.
std::string judgementText(double intensity, const HierarchyOptions& options) {
    if (options.scale != Scale::ratio) return numberText(intensity);
    const double ratio = ratioOfIntensity(intensity, options.base);
    char digits[32];
    std::snprintf(digits, sizeof digits, "%.15g", ratio);
    double shorter = 0;
    if (wholeDouble(digits, shorter) && intensityOfRatio(shorter, options.base) == intensity) return digits;
    return numberText(ratio);
}

void writeArc(ListWriter& list, const PairsTable::Row& row, int level, double intensity, const HierarchyOptions& options) {
    list.next() << '(' << position(level, static_cast<std::size_t>(row.first)) << ','
                << position(level, static_cast<std::size_t>(row.second)) << "):" << judgementText(intensity, options);
}

// Row r as arcs: merged by sum, one arc of weight * intensity; otherwise as many copies of
// its arc as its (whole) weight, which checkWritable has made sure of.
void writeRowArcs(ListWriter& list, const PairsTable& table, std::size_t r, int level, const HierarchyOptions& options) {
    const PairsTable::Row& row = table.rows[r];
    const double weight = table.weight(r);
    if (options.aggregation == "sum") {
        writeArc(list, row, level, weight == 1 ? row.intensity : row.intensity * weight, options);
        return;
    }
    for (double copy = 0; copy < weight; ++copy) writeArc(list, row, level, row.intensity, options);
}

// What a hierarchy file cannot hold: a home advantage, and a row weight that is no whole
// number where the rows of a pair are not summed (a whole weight k is written as k arcs).
void checkWritable(const PairsTable& table, const HierarchyOptions& options) {
    if (std::any_of(table.home.begin(), table.home.end(), [](std::int8_t h) { return h != 0; })) {
        refuse("a hierarchy file cannot hold the home advantage of the column 'home'; run the table with --pairs");
    }
    if (options.aggregation == "sum") return;
    for (std::size_t r = 0; r < table.weights.size(); ++r) {
        const double weight = table.weights[r];
        if (weight != std::floor(weight) || weight > 1e6) {
            refuse("row " + std::to_string(r + 1) + " weighs " + numberText(weight) +
                   ": a hierarchy file holds a row's weight only as that many repeated arcs, so only whole "
                   "weights up to 1000000 (or any weight with -a sum, which multiplies the intensity); "
                   "run the table with --pairs");
        }
    }
}

void writeNames(std::ostream& out, const LevelNames& level) {
    ListWriter list(out);
    for (std::size_t i = 0; i < level.names.size(); ++i) list.next() << level[i];
}

// The positions of the first `count` nodes of `level`.
void writePositions(std::ostream& out, int level, std::size_t count) {
    ListWriter list(out);
    for (std::size_t i = 0; i < count; ++i) list.next() << position(level, i);
}

void writeFlat(std::ostream& out, const PairsTable& table, const HierarchyOptions& options,
               const LevelNames& items) {
    writeOpening(out, options, "Goal, Items");
    out << "structure: {Goal:{Goal}, Items:{";
    writeNames(out, items);
    out << "}};\nchildren: {1.1:{";
    writePositions(out, 2, table.items.size());
    out << "}};\nweight: {1.1:1};\npreferences: {1.1:{";
    ListWriter arcs(out);
    for (std::size_t r = 0; r < table.rows.size(); ++r) writeRowArcs(arcs, table, r, 2, options);
    out << "}};\n";
    writeClosing(out, options);
}

// The rows' numbers grouped by criterion, in file order within a group: the rows of
// criterion c are order[start[c] .. start[c + 1]).
struct Grouped {
    std::vector<std::size_t> start;
    std::vector<std::size_t> order;
};

// A counting sort. For rows with criteria 1, 0, 1 the counts, shifted by one place, are {0,1,2}
// and their running sums {0,1,3}; filling then gives the order {1,0,2}: row 1 for criterion 0,
// rows 0 and 2 for criterion 1.
Grouped groupByCriterion(const PairsTable& table) {
    Grouped grouped{std::vector<std::size_t>(table.criteria.size() + 1, 0), {}};
    for (const PairsTable::Row& row : table.rows) ++grouped.start[static_cast<std::size_t>(row.criterion) + 1];
    std::partial_sum(grouped.start.begin(), grouped.start.end(), grouped.start.begin());
    // A working copy of the starts, advanced as the groups fill, so that grouped.start keeps the
    // bounds the callers need.
    std::vector<std::size_t> next(grouped.start.begin(), grouped.start.end() - 1);
    grouped.order.resize(table.rows.size());
    for (std::size_t r = 0; r < table.rows.size(); ++r) {
        grouped.order[next[static_cast<std::size_t>(table.rows[r].criterion)]++] = r;
    }
    return grouped;
}

// Each criterion's children: the items of its rows, in item order.
void writeCriterionChildren(std::ostream& out, const PairsTable& table, const Grouped& grouped) {
    // Holds for each item the last criterion that listed it, so nothing has to be cleared between
    // criteria; -1 matches none.
    std::vector<std::int32_t> seenIn(table.items.size(), -1);
    std::vector<std::int32_t> children;
    for (std::size_t c = 0; c < table.criteria.size(); ++c) {
        children.clear();
        for (std::size_t r = grouped.start[c]; r < grouped.start[c + 1]; ++r) {
            const PairsTable::Row& row = table.rows[grouped.order[r]];
            for (const std::int32_t item : {row.first, row.second}) {
                if (seenIn[static_cast<std::size_t>(item)] == static_cast<std::int32_t>(c)) continue;
                seenIn[static_cast<std::size_t>(item)] = static_cast<std::int32_t>(c);
                children.push_back(item);
            }
        }
        std::sort(children.begin(), children.end());
        // The leading comma continues the list that the caller opened with the goal's own
        // children.
        out << ", " << position(2, c) << ":{";
        ListWriter list(out);
        for (const std::int32_t item : children) list.next() << position(3, static_cast<std::size_t>(item));
        out << '}';
    }
}

// The goal's arcs: a chain through the criteria, valued so that base^potential gives the
// criterion weights (0 everywhere without weights).
void writeGoalArcs(std::ostream& out, const PairsTable& table, const HierarchyOptions& options) {
    ListWriter list(out);
    for (std::size_t c = 0; c + 1 < table.criteria.size(); ++c) {
        double value = 0;
        if (!options.criterionWeights.empty()) {
            const double here = options.criterionWeights.at(table.criteria[c]);
            const double after = options.criterionWeights.at(table.criteria[c + 1]);
            value = (std::log(here) - std::log(after)) / std::log(options.base);
        }
        list.next() << '(' << position(2, c) << ',' << position(2, c + 1) << "):" << judgementText(value, options);
    }
}

void writeWithCriteria(std::ostream& out, const PairsTable& table, const HierarchyOptions& options,
                       const LevelNames& criteria, const LevelNames& items) {
    writeOpening(out, options, "Goal, Criteria, Items");
    out << "structure: {Goal:{Goal}, Criteria:{";
    writeNames(out, criteria);
    out << "}, Items:{";
    writeNames(out, items);
    out << "}};\nchildren: {1.1:{";
    writePositions(out, 2, table.criteria.size());
    out << '}';
    const Grouped grouped = groupByCriterion(table);
    writeCriterionChildren(out, table, grouped);
    out << "};\nweight: {1.1:1};\npreferences: {1.1:{";
    writeGoalArcs(out, table, options);
    out << '}';
    for (std::size_t c = 0; c < table.criteria.size(); ++c) {
        out << ",\n  " << position(2, c) << ":{";
        ListWriter arcs(out);
        for (std::size_t r = grouped.start[c]; r < grouped.start[c + 1]; ++r) {
            writeRowArcs(arcs, table, grouped.order[r], 3, options);
        }
        out << '}';
    }
    out << "};\n";
    writeClosing(out, options);
}

}  // namespace

void checkHierarchyOptions(const PairsTable& table, const HierarchyOptions& options) {
    if (!validName(options.name)) refuse("the hierarchy name " + quoted(options.name) + " is not a valid name");
    if (!std::isfinite(options.base) || options.base <= 1) refuse("the base must be a number > 1");
    const std::string& method = options.aggregation;
    if (method != "sum" && method != "average" && method != "undef") {
        refuse("the aggregation method " + quoted(method) + " is none of sum, average, undef");
    }
    if (table.rows.empty()) refuse("the table has no rows");
    checkRows(table);
    checkCriterionWeights(table, options);
}

void writeHierarchy(std::ostream& out, const PairsTable& table, const HierarchyOptions& options) {
    checkHierarchyOptions(table, options);
    checkWritable(table, options);
    const LevelNames items = levelNames(table.items);
    out << "# pairwise comparisons of " << table.items.size() << " items in " << table.rows.size() << " rows\n";
    writeRenames(out, "item", items);
    if (!table.hasCriterion || table.criteria.size() < 2) {
        if (table.hasCriterion) {
            out << "# the only criterion, " << quoted(table.criteria[0], std::numeric_limits<std::size_t>::max())
                << ", is left out: a goal with one child has no pair to judge\n";
        }
        writeFlat(out, table, options, items);
        return;
    }
    const LevelNames criteria = levelNames(table.criteria);
    writeRenames(out, "criterion", criteria);
    writeWithCriteria(out, table, options, criteria, items);
}
