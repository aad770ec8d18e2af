// --print --format json: the loaded hierarchy as one JSON document (described in docs/json.md):
// its name, base, aggregation and type, every level with its nodes and their children, and
// every parent's judgements as read.
#pragma once

#include <iosfwd>
#include <string>

class Hierarchy;

// `aggregation` is the method the run would solve with (-a, or the file's).
void renderHierarchyJson(std::ostream& out, const Hierarchy& h, const std::string& aggregation);
