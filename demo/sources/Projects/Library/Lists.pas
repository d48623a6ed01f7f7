unit Lists;

interface

procedure RunLists;

implementation

procedure RunLists;
begin
  WriteLn('Lists');
end;

end.
