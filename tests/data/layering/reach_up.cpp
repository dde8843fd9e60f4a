// Compiled with a lower layer's include path only: the include names a header of a higher layer
// (REACH_UP, set by the test) and must not be found.
#include REACH_UP
