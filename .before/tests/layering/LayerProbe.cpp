// Built only by the layering tests, once per row, against one layer library: whether
// VSL_LAYER_PROBE_HEADER can be found from there is all that is tested.
#include VSL_LAYER_PROBE_HEADER
