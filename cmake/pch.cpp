// The translation unit in which the common headers are precompiled.
