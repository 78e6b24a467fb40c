// Placeholder until the hosts land.
#include <cstdio>
int main() { std::fputs("vantrel: the hosts are not built yet\n", stderr); return 1; }
