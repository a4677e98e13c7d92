// A room that reaches up: the layering check must refuse this tree.
#include "app/run/program_run.h"
