unit Hashes;

interface

procedure RunHashes;

implementation

procedure RunHashes;
begin
  WriteLn('Hashes');
end;

end.
