#pragma once

// The cores this process may run on (its CPU affinity), which may be fewer than the machine
// has; at least 1.
int usableCores();
