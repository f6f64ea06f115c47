#include <cstdio>

int main() {
    std::puts("zavru " ZAVRU_VERSION);
    return 0;
}
