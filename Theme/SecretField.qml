// A one-line entry that masks what is typed while `secret` is on, called by
// `name` and described by `hint` (by default its placeholder). Qt gives a
// masked field no name, so that nothing typed is ever read out, and, as a
// screen reader starts or the placeholder changes, makes the placeholder its
// description: a secret's field is described by its name and hint instead,
// and that description is put back each time Qt resets it.
import QtQuick
import QtQuick.Controls

TextField {
    id: field
    property string name
    property string hint: placeholderText
    property bool secret: true
    readonly property string described: secret ? name + (hint !== "" ? " \u2014 " + hint : "") : hint
    echoMode: secret ? TextInput.Password : TextInput.Normal
    Accessible.name: name
    Accessible.description: described
    Accessible.onDescriptionChanged: {
        if (Accessible.description !== described)
            Accessible.description = Qt.binding(() => field.described);
    }
}
