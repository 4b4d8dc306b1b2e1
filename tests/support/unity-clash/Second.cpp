// Another file of the same batch with a helper of the same name: inside one
// translation unit the two would be overloads of each other.
namespace {

int pick(double d)
{
    return int(d);
}

} // namespace
