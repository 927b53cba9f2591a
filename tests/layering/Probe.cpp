// Compiled in one layer's include context by the layering tests: the layer's own header must be
// found and the header of the layer above must not.
#include PROBE_OWN_HEADER
#include PROBE_UPPER_HEADER
