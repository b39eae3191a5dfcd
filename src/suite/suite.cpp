#include "suite/suite.h"
