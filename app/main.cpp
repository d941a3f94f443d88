// Process entry. Grows into the full start-up sequence with the application object.
int main(int, char**)
{
    return 0;
}
