// Placeholder until the resource compiler lands.
#include <cstdio>
int main() { std::fputs("rc: not built yet\n", stderr); return 1; }
