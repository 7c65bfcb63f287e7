#pragma once
// Makes new inputs from old ones: bit and unit flips, inserts, deletes, splices of other
// seeds, truncations, repeated blocks, interesting characters and tokens, deep nesting, and
// changes inside base64 (and the zlib streams that base64 often carries) that keep the
// encoding intact, so that the bytes behind it are fuzzed too.
#include "fuzz/Fuzz.h"

class Mutator
{
public:
    explicit Mutator(Rng& rng) : m_rng(rng) {}

    // base mutated by one to a few stacked changes; others are spliced from.
    Blob MutateBytes(const Blob& base, const std::vector<Blob>& others, const std::vector<Blob>& dictionary);
    Text MutateText(const Text& base, const std::vector<Text>& others, const std::vector<Text>& dictionary);

private:
    Rng& m_rng;
};

// Tokens that matter to any XML reader: references, markup openers and closers, names.
std::vector<Blob> XmlDictionary();
