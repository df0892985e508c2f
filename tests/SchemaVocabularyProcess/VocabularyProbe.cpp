// Loads the shared Schema.org vocabulary the way the library finds it and prints the file it came from.
// Exits with 0 when "Person" is a class and "name" a property, 1 otherwise.
#include <iostream>

#include "QuiverbedCore/Schema/SchemaVocabulary.h"

int main() {
    using quiverbed::SchemaVocabulary;
    const SchemaVocabulary* vocabulary = SchemaVocabulary::shared();
    if (!vocabulary) {
        std::cout << "unavailable\n";
        return 1;
    }
    std::cout << SchemaVocabulary::sharedSource()->string() << "\n";
    return vocabulary->isClass("Person") && vocabulary->isProperty("name") ? 0 : 1;
}
