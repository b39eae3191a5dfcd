// The program in which the tests' common headers are precompiled.
int main()
{
    return 0;
}
