using TovakEngine;

// Builds unit models from their prefabs and keeps the registry of built models. Its tables and
// builds come with the unit builder.
public class UnitBuilder : MonoBehaviour
{
}
