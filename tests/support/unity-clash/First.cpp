// A file of a batch with a helper of its own.
namespace {

int pick(int n)
{
    return n;
}

} // namespace
