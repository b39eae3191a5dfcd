// The translation unit in which the layers' common headers are precompiled.
