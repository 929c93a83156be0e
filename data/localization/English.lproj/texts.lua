-- The English texts of the user interface, looked up by key.

texts = {
    GAME_TITLE = "Cuvola",
    CTEXT_DIGIT_GROUPING_SYMBOL = ",",
    CTEXT_FRACTION_SYMBOL = ".",
}
