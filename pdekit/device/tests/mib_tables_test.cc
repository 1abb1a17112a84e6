#include "wake_test_support.h"
