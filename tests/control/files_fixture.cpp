// The data tests' temporary folders, packs and log check, shared with the record-file tests.
#include "tests/data/datapack_fixture.cpp"  // NOLINT(bugprone-suspicious-include)
