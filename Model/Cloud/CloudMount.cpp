// Bodies to come.
#include "Model/Cloud/CloudMount.h"
