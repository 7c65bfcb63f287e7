#pragma once
// Where the seed documents come from.
#include "fuzz/Fuzz.h"
#include <initializer_list>

// The time the generated seeds are dated by, and the clock of the readers that date
// records: the outcome of an input does not depend on the day it runs.
const __int64 kSeedTime = 1700000000;

// A file, or every file of a folder, as seeds named "file/<name>".
void LoadSeeds(const std::wstring& path, std::vector<Seed>& out);
// Documents made by the program's writers, named "gen/<name>".
void GenerateSeeds(FuzzContext& context);
// The seeds whose names match one of the patterns ("file/*", "*.xml", an exact name).
std::vector<const Seed*> SeedsNamed(const FuzzContext& context, std::initializer_list<const char*> patterns);
