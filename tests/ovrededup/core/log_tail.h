#include "support/log_tail.h"  // moved; kept for the tests that include it here
