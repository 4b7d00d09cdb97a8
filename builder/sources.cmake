# Sources of the chain builder.
