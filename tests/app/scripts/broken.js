// A bundle with a syntax error.
const = ;
